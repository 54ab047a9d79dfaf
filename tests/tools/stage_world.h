// SPDX-License-Identifier: BSD-2-Clause
// A machine for capsule-stage to work on, in a scratch folder that stands
// for "/": the ESP mounted at /efi (FAT, holding an EFI folder), efivarfs at
// /sys/firmware/efi/efivars with its immutable files and the driver's
// revision variable, and capsule files in /capsules. The tool runs in the test's process on a StandInSystem.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/tools/capsule_bytes.h"
#include "tests/tools/stand_in_system.h"
#include "tests/tools/tool_runner.h"

namespace stage_world {

inline const std::string Efivars = "/sys/firmware/efi/efivars";
inline const std::string RecordPath = Efivars + "/CapsuleUpdateDataHDD-711c703f-c285-4b10-a3b0-36ecbd3c8be2";
inline const std::string FlagPath = Efivars + "/CapsuleUpdateData-711c703f-c285-4b10-a3b0-36ecbd3c8be2";
// The volatile variable by which the driver says it started in this boot.
inline const std::string RevisionPath = Efivars + "/CapsuleFileStoreRevision-711c703f-c285-4b10-a3b0-36ecbd3c8be2";
inline const std::string RevisionFile("\x06\0\0\0\x04\x10\0\0", 8);

// The 160-byte "CapsuleUpdateDataHDD" value naming Name (ASCII).
std::string Record(const std::string &Name, uint32_t ImageSize);

// A variable's file in efivarfs: the attributes 7, then the data.
std::string VariableFile(const std::string &Data);

// Every file and folder below /efi and the efivars folder but the driver's
// revision variable: its path and its
// bytes ("<folder>" for a folder, "-> TARGET" for a symbolic link,
// "<special>" for a FIFO or device).
using Files = std::map<std::string, std::string>;

class StageWorld {
 public:
  StageWorld();

  // Writes a file at Path (made below the scratch root), and returns Path.
  std::string Put(const std::string &Path, const std::string &Bytes);
  std::string PutCapsule(const std::string &Name, const std::string &Bytes) { return Put("/capsules/" + Name, Bytes); }
  void MakeFolder(const std::string &Path);
  void MakeLink(const std::string &Path, const std::string &Target);
  std::string Real(const std::string &Path) const { return Root + Path; }

  // Runs capsule-stage with these words, on Os.
  ToolRun Run(const std::vector<std::string> &Words);

  // Stages Capsules at the clock's time, as an earlier run of the tool would
  // have; the calls it made are forgotten.
  void StageEarlier(int Hour, int Minute, int Second, const std::vector<std::string> &Capsules);

  Files Snapshot() const;

  ScratchFolder Scratch;
  const std::string Root;
  StandInSystem Os;
};

}  // namespace stage_world

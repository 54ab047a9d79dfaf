// SPDX-License-Identifier: BSD-2-Clause
// The operating system as capsule-stage sees it, for tests: Linux's calls on
// a scratch folder that stands for "/", plus what a test machine lacks or
// cannot be asked to do on demand: FAT volumes mounted on folders, efivarfs
// with its immutable files, a fixed clock, a full disk, a failure of any one
// call, and the process killed before any one call.
#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/capsule_stage/system_calls.h"

class StandInSystem : public LinuxSystemCalls {
 public:
  explicit StandInSystem(const std::string &Root) : Root(Root) {}

  int Open(int Directory, const std::string &Name, int Flags, int *Fd) override;
  int Read(int Fd, void *Buffer, size_t Size, size_t *Done) override;
  int Seek(int Fd, uint64_t Offset) override;
  int Write(int Fd, const void *Bytes, size_t Size, size_t *Done) override;
  int Flush(int Fd) override;
  int Close(int Fd) override;
  int Rename(int Directory, const std::string &From, const std::string &To) override;
  int Unlink(int Directory, const std::string &Name) override;
  int Stat(int Fd, struct stat *Status) override;
  int StatAt(int Directory, const std::string &Name, struct stat *Status) override;
  int FileSystemType(int Fd, long *Magic) override;
  int MountState(int Fd, uint64_t *FreeBytes, uint64_t *BlockSize, bool *ReadOnly) override;
  int ListFolder(int Fd, std::vector<std::string> *Names) override;
  int Lock(int Fd, bool Exclusive, bool Wait) override;
  int GetFlags(int Fd, int *Flags) override;
  int SetFlags(int Fd, int Flags) override;
  int MakeFolder(int Directory, const std::string &Name) override;
  void LocalTime(int *Hour, int *Minute, int *Second) override;
  // The clock's time on 2024-05-06, read as UTC.
  int64_t UtcSeconds() override;

  // What the test sets up. Paths are as the tool sees them ("/efi").
  // Each is the root of a FAT volume of its own: it and what lies below it
  // report FAT and a device of their own.
  std::set<std::string> FatFolders;
  std::set<std::string> EfivarfsFolders;  // report efivarfs, which stores each variable whole
  std::set<std::string> ReadOnlyFolders;  // report a read-only mount; writing below them fails
  // Every file in these folders is immutable, as efivarfs makes them, until
  // its flag is cleared; a file created there is immutable once created.
  std::set<std::string> ImmutableFolders;
  bool KeepsFlags = true;        // false: FS_IOC_GETFLAGS is not supported anywhere
  size_t WriteLimit = SIZE_MAX;  // bytes one Write stores at most, but for a variable
  // A volume's free space, by its root, in clusters of FatCluster bytes;
  // else the real folder's.
  std::map<std::string, uint64_t> FreeBytes;
  static constexpr uint64_t FatCluster = 4096;
  int Hour = 9, Minute = 45, Second = 1;
  std::map<size_t, int> Failures;           // call number (from 1) to the errno it fails with
  std::map<std::string, int> FailingCalls;  // a call, as logged, to the errno it always fails with
  size_t KillBefore = 0;                    // the call number (from 1) before which the process ends
  bool Yield = false;                       // give other threads the processor at every call

  // One line per call: its name and the path it concerns ("Write /efi/BIOS_094501.tmp").
  std::vector<std::string> Calls;

 private:
  // Counts and logs the call; the errno value it is to fail with, else 0.
  int Enter(const std::string &Call, const std::string &Path);
  std::string PathIn(int Directory, const std::string &Name) const;
  bool IsImmutable(const std::string &Path) const;
  // The FAT volume Path lies on: its root, or empty.
  std::string FatVolumeOf(const std::string &Path) const;
  bool InEfivarfs(const std::string &Path) const;
  // Gives a path on a FAT volume the volume's own device.
  void MarkDevice(const std::string &Path, struct stat *Status) const;

  std::string Root;
  std::map<int, std::string> Paths;  // open descriptor to path
  std::set<std::string> Cleared;     // files of an immutable folder whose flag is cleared
};

// The errno value a sweep makes a call fail with: a Write runs out of space,
// everything else has an I/O error.
int SweepError(const std::string &Call);

// The exit status of a process that KillBefore ended.
constexpr int KilledStatus = 137;

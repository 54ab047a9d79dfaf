// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage status: the record, judged as the driver judges it, and the
// file it names, walked as LoadCapsules walks it; read under the shared lock,
// so that no staging or cancel changes them half-way.
#include <cstddef>

#include "include/capsule_file_store/formats.h"
#include "service/capsule_image.h"
#include "tools/capsule_stage/capsule_input.h"
#include "tools/capsule_stage/commands.h"
#include "tools/capsule_stage/pending_staging.h"
#include "tools/capsule_stage/staged_files.h"
#include "tools/common/capsule_listing.h"
#include "tools/common/host_text.h"

namespace {

int Broken(std::ostream &Out, const std::string &Why) {
  Out << "staging: broken: " << Why << "\n";
  return ExitBroken;
}

UINT32 RecordedImageSize(const PendingStaging &Pending) {
  return static_cast<UINT32>(ReadLittleEndian(Pending.Record.Data.data() + offsetof(DiskCapsuleRecord, ImageSize),
                                              sizeof(UINT32)));
}

void ShowLeftovers(SystemCalls &Os, const Folder &Esp, const PendingStaging &Pending, std::ostream &Out) {
  std::vector<Leftover> Leftovers;
  if (!FindLeftovers(Os, Esp, Pending.FileName, &Leftovers).empty()) return;
  for (const Leftover &File : Leftovers) {
    Out << DescribeLeftover(Esp, File, "the next stage or cancel removes the") << "\n";
  }
}

}  // namespace

int ShowStatus(SystemCalls &Os, const Places &Where, std::ostream &Out, std::ostream &Err) {
  Folder Esp(Os), Efivars(Os);
  std::string Refusal = OpenPlaces(Os, Where, &Esp, &Efivars);
  if (!Refusal.empty()) return Refuse(Err, Refusal);
  std::string Failure = LockVariables(Os, Efivars, false, Err);
  PendingStaging Pending;
  if (Failure.empty()) Failure = ReadPendingStaging(Os, Efivars, &Pending);
  if (!Failure.empty()) return Broken(Out, Failure);
  ShowLeftovers(Os, Esp, Pending, Out);
  if (!Pending.Record.Exists) {
    Out << "staging: none pending (no " << Efivars.PathOf(RecordFileName) << ")\n";
    return ExitNonePending;
  }
  Out << "record: " << Efivars.PathOf(RecordFileName) << ", attributes " << HexNumber(Pending.Record.Attributes, 8)
      << ", " << Pending.Record.Data.size() << " bytes of data\n";
  for (const std::string &Line : DescribeRecord(Pending.Record.Data)) Out << "  " << Line << "\n";
  if (!Pending.Fault.empty()) return Broken(Out, Pending.Fault);
  if (Pending.Record.Attributes != CAPSULE_VARIABLE_ATTRIBUTES) {
    return Broken(Out, "the record's attributes are " + HexNumber(Pending.Record.Attributes, 8) + ", not " +
                           HexNumber(CAPSULE_VARIABLE_ATTRIBUTES, 8) +
                           " (non-volatile, boot-service and runtime access)");
  }

  std::vector<UINT8> File;
  std::string Path = Esp.PathOf(Pending.FileName);
  Failure = ReadRegularFile(Os, Esp.Handle.Fd, Pending.FileName, Path, false, MaximumImageSize, &File);
  if (!Failure.empty()) return Broken(Out, "the file the record names: " + Failure);
  Out << "file: " << Path << ", " << File.size() << " bytes\n";
  for (const std::string &Line : DescribeListing(ListCapsules(File))) Out << "  " << Line << "\n";
  UINTN Count = 0;
  if (EFI_ERROR(JudgeCapsuleImage(File.data(), File.size(), &Count))) {
    return Broken(Out, "LoadCapsules would refuse the file");
  }
  if (RecordedImageSize(Pending) != File.size()) {
    return Broken(Out, "the record's ImageSize is " + HexNumber(RecordedImageSize(Pending), 8) + ", but " + Path +
                           " holds " + std::to_string(File.size()) + " bytes");
  }
  Out << "staging: pending, " << Count << (Count == 1 ? " capsule\n" : " capsules\n");
  return ExitDone;
}

// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage status: the record, judged as the driver judges it, and the
// file it names, walked as LoadCapsules walks it.
#include "service/capsule_image.h"
#include "tools/capsule_stage/commands.h"
#include "tools/capsule_stage/pending_staging.h"
#include "tools/common/capsule_listing.h"
#include "tools/common/host_text.h"

namespace {

int Broken(std::ostream &Out, const std::string &Why) {
  Out << "staging: broken: " << Why << "\n";
  return ExitBroken;
}

}  // namespace

int ShowStatus(SystemCalls &Os, const Places &Where, std::ostream &Out, std::ostream &Err) {
  Folder Esp(Os), Efivars(Os);
  std::string Refusal = OpenPlaces(Os, Where, &Esp, &Efivars);
  if (!Refusal.empty()) return Refuse(Err, Refusal);
  PendingStaging Pending;
  std::string Failure = ReadPendingStaging(Os, Efivars, &Pending);
  if (!Failure.empty()) return Broken(Out, Failure);
  if (!Pending.Record.Exists) {
    Out << "staging: none pending (no " << Efivars.PathOf(RecordFileName) << ")\n";
    return ExitNonePending;
  }
  Out << "record: " << Efivars.PathOf(RecordFileName) << ", attributes " << HexNumber(Pending.Record.Attributes, 8)
      << ", " << Pending.Record.Data.size() << " bytes of data\n";
  for (const std::string &Line : DescribeRecord(Pending.Record.Data)) Out << "  " << Line << "\n";
  if (!Pending.Fault.empty()) return Broken(Out, Pending.Fault);

  std::vector<UINT8> File;
  std::string Path = Esp.PathOf(Pending.FileName);
  Failure = ReadRegularFile(Os, Esp.Handle.Fd, Pending.FileName, Path, false, &File);
  if (!Failure.empty()) return Broken(Out, "the file the record names: " + Failure);
  Out << "file: " << Path << ", " << File.size() << " bytes\n";
  for (const std::string &Line : DescribeListing(ListCapsules(File))) Out << "  " << Line << "\n";
  UINTN Count = 0;
  if (EFI_ERROR(JudgeCapsuleImage(File.data(), File.size(), &Count))) {
    return Broken(Out, "LoadCapsules would refuse the file");
  }
  Out << "staging: pending, " << Count << " capsules\n";
  return ExitDone;
}

// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/pending_staging.h"

#include "include/capsule_file_store/formats.h"

namespace {

std::string RecordFault(const PendingStaging &Pending) {
  // Tested first, because the verdict means nothing for a file too short to hold its attributes.
  if (Pending.Record.FileSize < sizeof(UINT32)) {
    return "the variable file holds " + std::to_string(Pending.Record.FileSize) +
           " bytes, fewer than its 4 bytes of attributes";
  }
  if (EFI_ERROR(Pending.Verdict.Status)) return "the driver refuses the record: " + Pending.Verdict.Reason;
  if (!Pending.Verdict.RootFile) {
    return "the record names \"" + Pending.Verdict.Name +
           "\", not a file in the root directory, which the driver does not open";
  }
  return "";
}

}  // namespace

const std::string RecordFileName = VariableFileName(CAPSULE_RECORD_VARIABLE_ASCII);
const std::string FlagFileName = VariableFileName(CAPSULE_FLAG_VARIABLE_ASCII);

std::string ReadPendingStaging(HandOffStore &Variables, PendingStaging *Pending) {
  *Pending = {};
  std::string Failure = Variables.Read(RecordFileName, &Pending->Record);
  if (!Failure.empty() || !Pending->Record.Exists) return Failure;
  Pending->Verdict = JudgeRecord(Pending->Record.Data);
  Pending->Fault = RecordFault(*Pending);
  // The name passed the driver's check: a backslash, then no separator.
  if (Pending->Fault.empty()) Pending->FileName = Pending->Verdict.Name.substr(1);
  return "";
}

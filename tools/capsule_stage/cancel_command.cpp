// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage cancel: the record first, so that nothing is staged from
// then on whatever happens to the file, then the file it names, when the
// driver would have opened it.
#include <cerrno>

#include "tools/capsule_stage/commands.h"
#include "tools/capsule_stage/pending_staging.h"

int CancelStaging(SystemCalls &Os, const Places &Where, std::ostream &Out, std::ostream &Err) {
  Folder Esp(Os), Efivars(Os);
  std::string Refusal = OpenPlaces(Os, Where, &Esp, &Efivars);
  if (!Refusal.empty()) return Refuse(Err, Refusal);
  PendingStaging Pending;
  std::string Failure = ReadPendingStaging(Os, Efivars, &Pending);
  if (Failure.empty() && !Pending.Record.Exists) {
    Out << "nothing to cancel: no staging pending\n";
    return ExitDone;
  }
  if (Failure.empty()) Failure = DeleteVariable(Os, Efivars, RecordFileName);
  if (!Failure.empty()) {
    Err << "capsule-stage: " << Failure << "; nothing changed\n";
    return ExitFailed;
  }
  Out << "deleted the record " << Efivars.PathOf(RecordFileName) << "\n";
  if (Pending.FileName.empty()) {
    Out << "no file deleted: " << Pending.Fault << "\n";
    return ExitDone;
  }
  std::string Path = Esp.PathOf(Pending.FileName);
  int Error = Os.Unlink(Esp.Handle.Fd, Pending.FileName);
  if (Error == ENOENT) {
    Out << "no file deleted: " << Path << " does not exist\n";
  } else if (Error != 0) {
    Err << "capsule-stage: " << StepFailure("deleting " + Path, Error)
        << "; the record is deleted, so nothing is staged\n";
    return ExitFailed;
  } else {
    Out << "deleted " << Path << "\n";
  }
  return ExitDone;
}

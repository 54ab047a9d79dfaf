// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage cancel: the record first, so that nothing is staged from
// then on whatever happens to the file, then the file it names when a
// staging can have written it, the state file, and the leftovers of earlier
// runs. All of it under the lock on the variables.
#include <cerrno>

#include "tools/capsule_stage/commands.h"
#include "tools/capsule_stage/pending_staging.h"
#include "tools/capsule_stage/staged_files.h"
#include "tools/capsule_stage/staging_state.h"

namespace {

int Fail(std::ostream &Err, const std::string &Failure) {
  Err << "capsule-stage: " << Failure << "; nothing changed\n";
  return ExitFailed;
}

int FailAfterWithdrawal(std::ostream &Err, const std::string &Failure) {
  Err << "capsule-stage: " << Failure << "; the record is deleted, so nothing is staged\n";
  return ExitFailed;
}

// Why the file a record names is not deleted, though the driver would open it.
std::string WhyLeft(SystemCalls &Os, const Folder &Esp, const std::string &Name) {
  struct stat Found {};
  if (Os.StatAt(Esp.Handle.Fd, Name, &Found) == ENOENT) return Esp.PathOf(Name) + " does not exist";
  if (IsStagedFileName(Name)) return Esp.PathOf(Name) + " is not a regular file, which no staging writes; it is left alone";
  return "the record named \\" + Name + ", which is not a file capsule-stage writes; it is left alone";
}

// Deletes the file the withdrawn record named when it is one a staging
// writes; says what became of it.
int DeleteNamedFile(SystemCalls &Os, const Folder &Esp, const PendingStaging &Pending, std::ostream &Out,
                    std::ostream &Err) {
  if (Pending.FileName.empty()) {
    Out << "no file deleted: " << Pending.Fault << "\n";
    return ExitDone;
  }
  std::string Path = Esp.PathOf(Pending.FileName);
  struct stat Found {};
  std::string Failure;
  if (!IsStagedFile(Os, Esp, Pending.FileName, false, &Found, &Failure)) {
    if (!Failure.empty()) return FailAfterWithdrawal(Err, Failure);
    Out << "no file deleted: " << WhyLeft(Os, Esp, Pending.FileName) << "\n";
    return ExitDone;
  }
  int Error = Os.Unlink(Esp.Handle.Fd, Pending.FileName);
  if (Error != 0 && Error != ENOENT) return FailAfterWithdrawal(Err, StepFailure("deleting " + Path, Error));
  Out << "deleted " << Path << "\n";
  return ExitDone;
}

}  // namespace

int CancelStaging(SystemCalls &Os, const Options &Chosen, std::ostream &Out, std::ostream &Err) {
  Folder Esp(Os), Efivars(Os);
  std::string Refusal = OpenPlaces(Os, Chosen, &Esp, &Efivars);
  if (!Refusal.empty()) return Refuse(Err, Refusal);
  std::string Failure = LockVariables(Os, Efivars, true, Err);
  std::unique_ptr<HandOffStore> Variables;
  if (Failure.empty()) Failure = OpenHandOffStore(Os, Esp, Efivars, &Variables);
  PendingStaging Pending;
  if (Failure.empty()) Failure = ReadPendingStaging(*Variables, &Pending);
  if (Failure.empty() && Pending.Record.Exists) Failure = Variables->Delete(RecordFileName);
  if (!Failure.empty()) return Fail(Err, Failure);
  int Exit = ExitDone;
  if (Pending.Record.Exists) {
    Out << "deleted the record " << Variables->PathOf(RecordFileName) << "\n";
    Exit = DeleteNamedFile(Os, Esp, Pending, Out, Err);
    // A staging taken back has no outcome to report.
    Failure = DeleteStagingState(Os, Chosen.State);
    if (!Failure.empty()) Err << "capsule-stage: warning: " << Failure << "\n";
  } else {
    Out << "nothing to cancel: no staging pending\n";
  }
  // With the record gone, no capsule file is named any more; the one it
  // named has been dealt with above.
  std::vector<Leftover> Leftovers;
  Failure = FindLeftovers(Os, Esp, Pending.FileName, &Leftovers);
  if (!Failure.empty()) Err << "capsule-stage: " << Failure << "; leftovers of earlier runs stay\n";
  RemoveLeftovers(Os, Esp, Leftovers, Out, Err);
  return Exit;
}

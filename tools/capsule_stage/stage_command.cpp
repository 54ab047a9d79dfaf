// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage stage: the checks, then the capsule file, then the hand-off
// record that commits it, then the state file for status. Every run holds
// the lock on the variables from before it reads the record to its end, so
// runs never interleave. Until the record is
// written the previous staging stays as it was, and no record ever names a
// file that is missing or partly written:
//   1. the image goes to a temporary file, created afresh and flushed;
//   2. "CapsuleUpdateData" is written when it does not hold its value yet:
//      alone it stages nothing, and so a record is never without it;
//   3. when the previous record names the file about to be replaced (a
//      staging of the same second), that record is withdrawn;
//   4. the temporary file is renamed to its final name, flushed once more
//      under it and closed, and the folder flushed;
//   5. the record is written in one variable write, replacing any other: the
//      commit;
//   6. only then is the file of the previous record deleted, and only when
//      it is one a staging writes, never the one this run staged.
// A failure before the commit removes what this staging wrote.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "service/hand_off_record.h"
#include "tools/capsule_stage/capsule_input.h"
#include "tools/capsule_stage/capsule_results.h"
#include "tools/capsule_stage/commands.h"
#include "tools/capsule_stage/pending_staging.h"
#include "tools/capsule_stage/preflight.h"
#include "tools/capsule_stage/staged_files.h"
#include "tools/capsule_stage/staging_state.h"
#include "tools/common/host_text.h"

namespace {

constexpr size_t HexBytesPerLine = 16;

std::vector<UINT8> RecordFor(const std::string &Name, UINT64 ImageSize) {
  CHAR16 NameField[HandOffNameFieldSize / sizeof(CHAR16)] = {};
  for (size_t Index = 0; Index < Name.size(); ++Index) NameField[Index] = static_cast<unsigned char>(Name[Index]);
  DiskCapsuleRecord Record;
  EncodeHandOffRecord(ImageSize, NameField, &Record);
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(&Record);
  return std::vector<UINT8>(Bytes, Bytes + sizeof(Record));
}

const std::vector<UINT8> FlagValue(sizeof(UINT64), 0);

class Staging {
 public:
  Staging(SystemCalls &Os, const Folder &Esp, HandOffStore &Variables, const PendingStaging &Previous,
          CapsuleSet &Capsules, const std::string &FileName)
      : Os(Os),
        Esp(Esp),
        Variables(Variables),
        Previous(Previous),
        Capsules(Capsules),
        Written(Os),
        Name("\\" + FileName),
        FileName(FileName),
        TemporaryName(TemporaryNameOf(FileName)),
        Record(RecordFor(Name, Capsules.ImageSize)) {}

  // The steps in order; the error says which failed and what is left.
  int Run(std::ostream &Out, std::ostream &Err);
  void DescribeDryRun(std::ostream &Out);
  bool Committed() const { return RecordWritten; }

 private:
  // What stands at the final name may be replaced: a staging's regular file.
  std::string CheckFinalName();
  std::string WriteTemporaryFile();
  std::string WriteFlag();
  // Looks a name up in the ESP's root: whether it is there. A failing
  // look-up goes to *Failure.
  bool Find(const std::string &Name, struct stat *Found, std::string *Failure);
  // The previous record names the file that the rename will replace.
  bool PreviousRecordNamesReplacedFile(std::string *Failure);
  std::string WithdrawRecordOfReplacedFile();
  std::string PutFileInPlace();
  std::string CommitRecord();
  // The previous record's file is one a staging writes, and not this one's.
  bool PreviousFileIsOtherStaging(std::string *Failure);
  // What becomes of the previous record's file when it is not deleted, if
  // that needs saying.
  std::string PreviousFileLeft();
  std::string DeletePreviousFile(std::ostream &Out);
  void RemoveWritten(std::string *Message);
  std::string LeftState() const;

  SystemCalls &Os;
  const Folder &Esp;
  HandOffStore &Variables;
  const PendingStaging &Previous;
  CapsuleSet &Capsules;
  Descriptor Written;               // the image's file, open until it is in place
  const std::string Name;           // as the record holds it
  const std::string FileName;       // in the ESP's root
  const std::string TemporaryName;  // in the ESP's root, until the rename
  const std::vector<UINT8> Record;
  bool TemporaryCreated = false;
  bool FlagCreated = false;
  bool Renamed = false;
  bool Withdrawn = false;
  bool RecordUnknown = false;  // a failed record write that could not be read back
  bool RecordWritten = false;
};

std::string Staging::CheckFinalName() {
  struct stat There = {};
  std::string Failure;
  if (!Find(FileName, &There, &Failure) || S_ISREG(There.st_mode)) return Failure;
  return Esp.PathOf(FileName) + " is not a regular file, and capsule-stage replaces nothing else";
}

std::string Staging::WriteTemporaryFile() {
  std::string Shown = Esp.PathOf(TemporaryName);
  // Never over something that is there: the leftovers of earlier runs are
  // gone by now, so whatever stands there is not a staging's to replace.
  int Error = Os.Open(Esp.Handle.Fd, TemporaryName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, &Written.Fd);
  if (Error == EEXIST) return "creating " + Shown + ": something that is not a leftover file stands there";
  if (Error != 0) return StepFailure("creating " + Shown, Error);
  TemporaryCreated = true;
  std::string Failure = WriteImage(Os, &Capsules, Written.Fd, Shown);
  if (!Failure.empty()) return Failure;
  Error = Os.Flush(Written.Fd);
  return Error == 0 ? "" : StepFailure("flushing " + Shown, Error);
}

std::string Staging::WriteFlag() {
  StoredVariable Flag;
  std::string Failure = Variables.Read(FlagFileName, &Flag);
  if (!Failure.empty()) return Failure;
  // As in the driver: some firmware rewrites its whole store on every write.
  if (Flag.Exists && Flag.Attributes == CAPSULE_VARIABLE_ATTRIBUTES && Flag.Data == FlagValue) return "";
  // Even a write that reports a failure may have stored it.
  FlagCreated = !Flag.Exists;
  return Variables.Write(FlagFileName, FlagValue);
}

bool Staging::Find(const std::string &Name, struct stat *Found, std::string *Failure) {
  int Error = Os.StatAt(Esp.Handle.Fd, Name, Found);
  if (Error != 0 && Error != ENOENT) *Failure = StepFailure("looking for " + Esp.PathOf(Name), Error);
  return Error == 0;
}

bool Staging::PreviousRecordNamesReplacedFile(std::string *Failure) {
  struct stat Replaced = {};
  struct stat Named = {};
  return !Previous.FileName.empty() && Find(FileName, &Replaced, Failure) && Find(Previous.FileName, &Named, Failure) &&
         SameFile(Replaced, Named);
}

std::string Staging::WithdrawRecordOfReplacedFile() {
  std::string Failure;
  if (!PreviousRecordNamesReplacedFile(&Failure)) return Failure;
  Failure = Variables.Delete(RecordFileName);
  if (!Failure.empty()) return "withdrawing the record of the file to be replaced: " + Failure;
  Withdrawn = true;
  return "";
}

std::string Staging::PutFileInPlace() {
  int Error = Os.Rename(Esp.Handle.Fd, TemporaryName, FileName);
  if (Error != 0) {
    return StepFailure("renaming " + Esp.PathOf(TemporaryName) + " to " + FileName, Error);
  }
  Renamed = true;
  // Linux's FAT driver writes the renamed entry's size and first cluster
  // only when the file itself is flushed, not the folder: without this a
  // power cut could leave a record naming an empty file.
  std::string Shown = Esp.PathOf(FileName);
  Error = Os.Flush(Written.Fd);
  if (Error != 0) return StepFailure("flushing " + Shown, Error);
  int Fd = Written.Fd;
  Written.Fd = -1;
  Error = Os.Close(Fd);
  if (Error != 0) return StepFailure("closing " + Shown, Error);
  Error = Os.Flush(Esp.Handle.Fd);
  return Error == 0 ? "" : StepFailure("flushing the folder " + Esp.Path, Error);
}

std::string Staging::CommitRecord() {
  std::string Failure = Variables.Write(RecordFileName, Record);
  if (Failure.empty()) return "";
  // A write may fail after the variable was stored; read back what holds.
  StoredVariable Stored;
  std::string ReadBack = Variables.Read(RecordFileName, &Stored);
  if (ReadBack.empty() && Stored.Exists && Stored.Data == Record) return "";
  RecordUnknown = !ReadBack.empty();
  return Failure;
}

bool Staging::PreviousFileIsOtherStaging(std::string *Failure) {
  struct stat Old = {};
  struct stat New = {};
  if (Previous.FileName.empty() || !IsStagedFile(Os, Esp, Previous.FileName, false, &Old, Failure)) return false;
  bool NewThere = Find(FileName, &New, Failure);
  return Failure->empty() && !(NewThere && SameFile(Old, New));
}

std::string Staging::PreviousFileLeft() {
  if (!Previous.Record.Exists || Previous.FileName.empty() || Previous.FileName == FileName) return "";
  struct stat Found = {};
  std::string Failure;
  if (IsStagedFile(Os, Esp, Previous.FileName, false, &Found, &Failure) || !Failure.empty()) return "";
  return "the previous record named \\" + Previous.FileName +
         ", which is not a file capsule-stage writes: the record is replaced and " + Esp.PathOf(Previous.FileName) +
         " left alone";
}

std::string Staging::DeletePreviousFile(std::ostream &Out) {
  std::string Failure;
  if (!PreviousFileIsOtherStaging(&Failure)) return Failure;
  int Error = Os.Unlink(Esp.Handle.Fd, Previous.FileName);
  if (Error != 0) return StepFailure("deleting the previous file " + Esp.PathOf(Previous.FileName), Error);
  Out << "deleted the previous file " << Esp.PathOf(Previous.FileName) << "\n";
  return "";
}

void Staging::RemoveWritten(std::string *Message) {
  Written.Close();
  if (RecordUnknown) return;
  if (TemporaryCreated) {
    const std::string &Image = Renamed ? FileName : TemporaryName;
    int Error = Os.Unlink(Esp.Handle.Fd, Image);
    if (Error != 0 && Error != ENOENT) *Message += "; " + StepFailure("removing " + Esp.PathOf(Image), Error);
  }
  if (FlagCreated) {
    std::string Failure = Variables.Delete(FlagFileName);
    if (!Failure.empty()) *Message += "; " + Failure;
  }
}

std::string Staging::LeftState() const {
  if (RecordUnknown) {
    return "the record could not be read back and may name " + Name + ", so " + Esp.PathOf(FileName) + " stays";
  }
  if (Withdrawn) return "the record of the replaced file is withdrawn, so nothing is staged";
  return Previous.Record.Exists ? "nothing changed, the previous record stays" : "nothing changed, nothing is staged";
}

int Staging::Run(std::ostream &Out, std::ostream &Err) {
  std::string Failure = CheckFinalName();
  if (Failure.empty()) Failure = WriteTemporaryFile();
  if (Failure.empty()) Failure = WriteFlag();
  if (Failure.empty()) Failure = WithdrawRecordOfReplacedFile();
  if (Failure.empty()) Failure = PutFileInPlace();
  std::string Left = Failure.empty() ? PreviousFileLeft() : "";
  if (Failure.empty()) Failure = CommitRecord();
  if (!Failure.empty()) {
    std::string Message = Failure + "; " + LeftState();
    RemoveWritten(&Message);
    Err << "capsule-stage: " << Message << "\n";
    return ExitFailed;
  }
  RecordWritten = true;
  Out << "staged " << Esp.PathOf(FileName) << ": " << Capsules.ImageSize << " bytes; the record "
      << Variables.PathOf(RecordFileName) << " names " << Name << "\n";
  if (!Left.empty()) Out << Left << "\n";
  if (Variables.AtNextBoot()) {
    Out << "U-Boot loads the record from its variable file at its next start; until then efivarfs shows the "
           "variables as they were\n";
  }
  // Committed: what fails from here on leaves the new staging pending.
  std::string DeleteFailure = DeletePreviousFile(Out);
  if (DeleteFailure.empty()) return ExitDone;
  Err << "capsule-stage: " << DeleteFailure << "; the staging is committed\n";
  return ExitFailed;
}

void PrintVariable(std::ostream &Out, const std::string &Path, const std::vector<UINT8> &Data) {
  Out << "would write " << Path << ": attributes " << HexNumber(CAPSULE_VARIABLE_ATTRIBUTES, 8) << ", " << Data.size()
      << " bytes of data\n";
  for (size_t Offset = 0; Offset < Data.size(); Offset += HexBytesPerLine) {
    size_t Count = std::min(HexBytesPerLine, Data.size() - Offset);
    Out << "  " << HexBytes(Data.data() + Offset, Count) << "\n";
  }
}

void Staging::DescribeDryRun(std::ostream &Out) {
  std::string Failure;
  if (PreviousRecordNamesReplacedFile(&Failure)) {
    Out << "would withdraw the record first: it names " << Esp.PathOf(FileName) << ", which the new file replaces\n";
  }
  Out << "would write " << Esp.PathOf(FileName) << ": " << Capsules.ImageSize << " bytes\n";
  PrintVariable(Out, Variables.PathOf(FlagFileName), FlagValue);
  PrintVariable(Out, Variables.PathOf(RecordFileName), Record);
  if (PreviousFileIsOtherStaging(&Failure)) {
    Out << "would delete the previous file " << Esp.PathOf(Previous.FileName) << "\n";
  }
  std::string Left = PreviousFileLeft();
  if (!Left.empty()) Out << Left << "\n";
}

int Fail(std::ostream &Err, const std::string &Failure) {
  Err << "capsule-stage: " << Failure << "; nothing changed\n";
  return ExitFailed;
}

// Keeps what was staged, and what the firmware had reported before, for
// status after the reboot. The staging stands whether or not this works.
void KeepState(SystemCalls &Os, const Options &Chosen, const std::string &FileName, const Preflight &Checks,
               const CapsuleResults &ResultsBefore, std::ostream &Err) {
  StagingState State = DescribeStaging(Os.UtcSeconds(), "\\" + FileName, Checks.Layouts, Checks.Table, ResultsBefore);
  std::string Folder = Chosen.State.substr(0, Chosen.State.rfind('/'));
  int Error = Folder.empty() ? 0 : Os.MakeFolder(AT_FDCWD, Folder);
  std::string Failure = Error == 0 || Error == EEXIST ? "" : StepFailure("creating " + Folder, Error);
  if (Failure.empty()) Failure = WriteStagingState(Os, Chosen.State, State);
  if (!Failure.empty()) {
    Err << "capsule-stage: warning: " << Failure << "; status cannot tell what becomes of this staging\n";
  }
}

}  // namespace

int StageCapsules(SystemCalls &Os, const Options &Chosen, const std::vector<std::string> &Capsules, std::ostream &Out,
                  std::ostream &Err) {
  CapsuleSet Set;
  Folder Esp(Os), Efivars(Os);
  std::string Refusal = OpenCapsules(Os, Capsules, &Set);
  if (Refusal.empty()) Refusal = OpenPlaces(Os, Chosen, &Esp, &Efivars);
  if (!Refusal.empty()) return Refuse(Err, Refusal);
  std::string Failure = LockVariables(Os, Efivars, !Chosen.DryRun, Err);
  std::unique_ptr<HandOffStore> Variables;
  if (Failure.empty()) Failure = OpenHandOffStore(Os, Esp, Efivars, &Variables);
  if (!Failure.empty()) return Fail(Err, Failure);
  PendingStaging Previous;
  Failure = ReadPendingStaging(*Variables, &Previous);
  std::vector<Leftover> Leftovers;
  if (Failure.empty()) Failure = FindLeftovers(Os, Esp, Previous.FileName, &Leftovers);
  CapsuleResults ResultsBefore;
  if (Failure.empty()) Failure = ReadCapsuleResults(Os, Efivars, &ResultsBefore);
  if (!Failure.empty()) return Fail(Err, Failure);
  Preflight Checks;
  CheckCapsules(Os, Capsules, {Chosen.Certificate, Chosen.Sysfs}, &Checks);
  CheckMachine(Os, Esp, Efivars, *Variables, Set.ImageSize, Leftovers, Previous, &Checks);
  Refusal = JudgeChecks(Checks.Lines, Chosen.Force, Err);
  if (Refusal.empty()) Refusal = CheckUnchanged(Os, Set);
  if (!Refusal.empty()) return Refuse(Err, Refusal);
  std::string FileName = CapsuleFileNameNow(Os);
  Staging Run(Os, Esp, *Variables, Previous, Set, FileName);
  if (Chosen.DryRun) {
    for (const Leftover &File : Leftovers) Out << DescribeLeftover(Esp, File, "would remove") << "\n";
    Run.DescribeDryRun(Out);
    return ExitDone;
  }
  RemoveLeftovers(Os, Esp, Leftovers, Out, Err);
  int Exit = Run.Run(Out, Err);
  if (Run.Committed()) KeepState(Os, Chosen, FileName, Checks, ResultsBefore, Err);
  return Exit;
}

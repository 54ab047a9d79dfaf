// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage stage: the capsule file, then the hand-off record that
// commits it. Until the record is written the previous staging stays as it
// was, and no record ever names a file that is missing or partly written:
//   1. the image goes to a temporary file, created afresh, flushed and closed;
//   2. when the previous record names the file about to be replaced (a
//      staging of the same second), that record is withdrawn;
//   3. the temporary file is renamed to its final name and the folder flushed;
//   4. the record is written in one variable write, replacing any other: the
//      commit; "CapsuleUpdateData" follows, as in the driver's commit;
//   5. only then is the file of the previous record deleted.
// A failure before the commit removes what this staging wrote.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "service/hand_off_record.h"
#include "tools/capsule_stage/capsule_input.h"
#include "tools/capsule_stage/commands.h"
#include "tools/capsule_stage/pending_staging.h"
#include "tools/common/host_text.h"

namespace {

constexpr size_t HexBytesPerLine = 16;

// The name the driver would give the file now: "\BIOS_hhmmss.cap".
std::string TimeName(SystemCalls &Os) {
  int Hour = 0, Minute = 0, Second = 0;
  Os.LocalTime(&Hour, &Minute, &Second);
  char Name[sizeof(DiskCapsuleRecord::FileName) / sizeof(CHAR16)];
  snprintf(Name, sizeof(Name), CAPSULE_FILE_NAME_FORMAT, Hour, Minute, Second);
  return Name;
}

std::vector<UINT8> RecordFor(const std::string &Name, UINT64 ImageSize) {
  CHAR16 NameField[HandOffNameFieldSize / sizeof(CHAR16)] = {};
  for (size_t Index = 0; Index < Name.size(); ++Index) NameField[Index] = static_cast<unsigned char>(Name[Index]);
  DiskCapsuleRecord Record;
  EncodeHandOffRecord(ImageSize, NameField, &Record);
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(&Record);
  return std::vector<UINT8>(Bytes, Bytes + sizeof(Record));
}

const std::vector<UINT8> FlagValue(sizeof(UINT64), 0);

// On FAT two names may differ in case only and be one file.
bool SameFile(const struct stat &A, const struct stat &B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

class Staging {
 public:
  Staging(SystemCalls &Os, const Folder &Esp, const Folder &Efivars, const PendingStaging &Previous,
          const std::vector<UINT8> &Image, const std::string &Name)
      : Os(Os),
        Esp(Esp),
        Efivars(Efivars),
        Previous(Previous),
        Image(Image),
        Name(Name),
        FileName(Name.substr(1)),
        TemporaryName(FileName.substr(0, FileName.rfind('.')) + ".tmp"),
        Record(RecordFor(Name, Image.size())) {}

  // The steps in order; the error says which failed and what is left.
  int Run(std::ostream &Out, std::ostream &Err);
  void DescribeDryRun(std::ostream &Out);

 private:
  std::string WriteTemporaryFile();
  // Looks a name up in the ESP's root: whether it is there. A failing
  // look-up goes to *Failure.
  bool Find(const std::string &Name, struct stat *Found, std::string *Failure);
  // The previous record names the file that the rename will replace.
  bool PreviousRecordNamesReplacedFile(std::string *Failure);
  std::string WithdrawRecordOfReplacedFile();
  std::string PutFileInPlace();
  std::string CommitRecord();
  std::string WriteFlag();
  std::string DeletePreviousFile(std::ostream &Out);
  // The previous record's file is there and is not the new one.
  bool PreviousFileIsOther(std::string *Failure);
  void RemoveWritten(std::string *Message);
  std::string LeftState() const;

  SystemCalls &Os;
  const Folder &Esp;
  const Folder &Efivars;
  const PendingStaging &Previous;
  const std::vector<UINT8> &Image;
  const std::string Name;           // as the record holds it
  const std::string FileName;       // in the ESP's root
  const std::string TemporaryName;  // in the ESP's root, until the rename
  const std::vector<UINT8> Record;
  bool TemporaryCreated = false;
  bool Renamed = false;
  bool Withdrawn = false;
  bool RecordUnknown = false;  // a failed record write that could not be read back
};

std::string Staging::WriteTemporaryFile() {
  int Fd = -1;
  std::string Shown = Esp.PathOf(TemporaryName);
  // Never over something that is there: a file of that name is another
  // staging's at work, or one left by an interrupted run.
  int Error = Os.Open(Esp.Handle.Fd, TemporaryName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, &Fd);
  if (Error == EEXIST) return "creating " + Shown + ": it exists (another capsule-stage at work, or one interrupted)";
  if (Error != 0) return StepFailure("creating " + Shown, Error);
  TemporaryCreated = true;
  Error = WriteAll(Os, Fd, Image);
  if (Error != 0) {
    Os.Close(Fd);
    return StepFailure("writing the image to " + Shown, Error);
  }
  Error = Os.Flush(Fd);
  if (Error != 0) {
    Os.Close(Fd);
    return StepFailure("flushing " + Shown, Error);
  }
  Error = Os.Close(Fd);
  return Error == 0 ? "" : StepFailure("closing " + Shown, Error);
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
  Failure = DeleteVariable(Os, Efivars, RecordFileName);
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
  Error = Os.Flush(Esp.Handle.Fd);
  return Error == 0 ? "" : StepFailure("flushing the folder " + Esp.Path, Error);
}

std::string Staging::CommitRecord() {
  std::string Failure = WriteVariable(Os, Efivars, RecordFileName, Record);
  if (Failure.empty()) return "";
  // A write may fail after the variable was stored; read back what holds.
  StoredVariable Stored;
  std::string ReadBack = ReadVariable(Os, Efivars, RecordFileName, &Stored);
  if (ReadBack.empty() && Stored.Exists && Stored.Data == Record) return "";
  RecordUnknown = !ReadBack.empty();
  return Failure;
}

std::string Staging::WriteFlag() {
  StoredVariable Flag;
  bool Stored = ReadVariable(Os, Efivars, FlagFileName, &Flag).empty() && Flag.Exists &&
                Flag.Attributes == CAPSULE_VARIABLE_ATTRIBUTES && Flag.Data == FlagValue;
  // As in the driver: some firmware rewrites its whole store on every write.
  return Stored ? "" : WriteVariable(Os, Efivars, FlagFileName, FlagValue);
}

bool Staging::PreviousFileIsOther(std::string *Failure) {
  struct stat Old = {};
  struct stat New = {};
  if (Previous.FileName.empty() || !Find(Previous.FileName, &Old, Failure)) return false;
  bool NewThere = Find(FileName, &New, Failure);
  return Failure->empty() && !(NewThere && SameFile(Old, New));
}

std::string Staging::DeletePreviousFile(std::ostream &Out) {
  std::string Failure;
  if (!PreviousFileIsOther(&Failure)) return Failure;
  int Error = Os.Unlink(Esp.Handle.Fd, Previous.FileName);
  if (Error != 0) return StepFailure("deleting the previous file " + Esp.PathOf(Previous.FileName), Error);
  Out << "deleted the previous file " << Esp.PathOf(Previous.FileName) << "\n";
  return "";
}

void Staging::RemoveWritten(std::string *Message) {
  if (!TemporaryCreated || RecordUnknown) return;
  const std::string &Written = Renamed ? FileName : TemporaryName;
  int Error = Os.Unlink(Esp.Handle.Fd, Written);
  if (Error != 0 && Error != ENOENT) *Message += "; " + StepFailure("removing " + Esp.PathOf(Written), Error);
}

std::string Staging::LeftState() const {
  if (RecordUnknown) {
    return "the record could not be read back and may name " + Name + ", so " + Esp.PathOf(FileName) + " stays";
  }
  if (Withdrawn) return "the record of the replaced file is withdrawn, so nothing is staged";
  return Previous.Record.Exists ? "nothing changed, the previous record stays" : "nothing changed, nothing is staged";
}

int Staging::Run(std::ostream &Out, std::ostream &Err) {
  std::string Failure = WriteTemporaryFile();
  if (Failure.empty()) Failure = WithdrawRecordOfReplacedFile();
  if (Failure.empty()) Failure = PutFileInPlace();
  if (Failure.empty()) Failure = CommitRecord();
  if (!Failure.empty()) {
    std::string Message = Failure + "; " + LeftState();
    RemoveWritten(&Message);
    Err << "capsule-stage: " << Message << "\n";
    return ExitFailed;
  }
  Out << "staged " << Esp.PathOf(FileName) << ": " << Image.size() << " bytes; the record "
      << Efivars.PathOf(RecordFileName) << " names " << Name << "\n";
  // Committed: what fails from here on leaves the new staging pending.
  std::string FlagFailure = WriteFlag();
  std::string DeleteFailure = DeletePreviousFile(Out);
  for (const std::string *Late : {&FlagFailure, &DeleteFailure}) {
    if (!Late->empty()) Err << "capsule-stage: " << *Late << "; the staging is committed\n";
  }
  return FlagFailure.empty() && DeleteFailure.empty() ? ExitDone : ExitFailed;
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
  Out << "would write " << Esp.PathOf(FileName) << ": " << Image.size() << " bytes\n";
  PrintVariable(Out, Efivars.PathOf(RecordFileName), Record);
  PrintVariable(Out, Efivars.PathOf(FlagFileName), FlagValue);
  if (PreviousFileIsOther(&Failure)) Out << "would delete the previous file " << Esp.PathOf(Previous.FileName) << "\n";
}

}  // namespace

int StageCapsules(SystemCalls &Os, const Places &Where, const std::vector<std::string> &Capsules, bool DryRun,
                  std::ostream &Out, std::ostream &Err) {
  std::vector<UINT8> Image;
  Folder Esp(Os), Efivars(Os);
  std::string Refusal = BuildCapsuleImage(Os, Capsules, &Image);
  if (Refusal.empty()) Refusal = OpenPlaces(Os, Where, &Esp, &Efivars);
  if (!Refusal.empty()) return Refuse(Err, Refusal);
  PendingStaging Previous;
  std::string Failure = ReadPendingStaging(Os, Efivars, &Previous);
  if (!Failure.empty()) {
    Err << "capsule-stage: " << Failure << "; nothing changed\n";
    return ExitFailed;
  }
  Staging Run(Os, Esp, Efivars, Previous, Image, TimeName(Os));
  if (!DryRun) return Run.Run(Out, Err);
  Run.DescribeDryRun(Out);
  return ExitDone;
}

// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/staging_state.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>

#include "platform/uefi_services.h"
#include "support/text_readers.h"
#include "tools/capsule_stage/update_formats.h"
#include "tools/common/host_text.h"

namespace {

// Far past what a staging of 255 capsules writes.
constexpr size_t StateFileLimit = 1 << 20;

// The file, line by line; every field is separated by one blank:
//   capsule-stage staging 1
//   staged-at SECONDS
//   file NAME
//   capsule GUID SIZE PATH        then its images, if any:
//   image TYPE-GUID INDEX INSTANCE
//   target FW-CLASS LAST-ATTEMPT-VERSION LAST-ATTEMPT-STATUS
//   result INDEX HEADER           (four hexadecimal digits; the header's bytes in hexadecimal)
//   end
// Texts are written with '%', blanks and control characters as %XX.
const std::string FirstLine = "capsule-stage staging 1";
const std::string LastLine = "end";

std::string Escaped(const std::string &Text) {
  std::string Written;
  for (char Character : Text) {
    unsigned char Byte = static_cast<unsigned char>(Character);
    if (Byte <= ' ' || Byte == 0x7F || Byte == '%') {
      char Code[4];
      snprintf(Code, sizeof(Code), "%%%02X", Byte);
      Written += Code;
    } else {
      Written += Character;
    }
  }
  return Written;
}

template <typename Number>
bool ReadNumber(const std::string &Text, Number *Value, int Base = 10) {
  const char *End = Text.data() + Text.size();
  if (Text.empty() || Text[0] == '+') return false;
  std::from_chars_result Read = std::from_chars(Text.data(), End, *Value, Base);
  return Read.ec == std::errc() && Read.ptr == End;
}

bool ReadEscaped(const std::string &Written, std::string *Text) {
  Text->clear();
  for (size_t Index = 0; Index < Written.size(); ++Index) {
    if (Written[Index] != '%') {
      *Text += Written[Index];
      continue;
    }
    UINT8 Byte = 0;
    if (Index + 2 >= Written.size() || !ReadNumber(Written.substr(Index + 1, 2), &Byte, 16)) return false;
    *Text += static_cast<char>(Byte);
    Index += 2;
  }
  return true;
}

bool ReadGuid(const std::string &Text, EFI_GUID *Guid) {
  std::optional<std::u16string> Wide = Utf8ToUcs2(Text);
  return Wide && Wide->size() == 36 &&
         ParseGuidText(reinterpret_cast<const CHAR16 *>(Wide->c_str()), Guid) == EFI_SUCCESS;
}

// The bytes' digits without HexBytes' blanks, which separate fields here.
std::string HexText(const std::vector<UINT8> &Bytes) {
  std::string Text = HexBytes(Bytes.data(), Bytes.size());
  Text.erase(std::remove(Text.begin(), Text.end(), ' '), Text.end());
  return Text;
}

bool ReadHex(const std::string &Text, size_t Size, std::vector<UINT8> *Bytes) {
  if (Text.size() != 2 * Size) return false;
  Bytes->resize(Size);
  for (size_t Index = 0; Index < Size; ++Index) {
    if (!ReadNumber(Text.substr(2 * Index, 2), &(*Bytes)[Index], 16)) return false;
  }
  return true;
}

std::string StateText(const StagingState &State) {
  std::string Text =
      FirstLine + "\nstaged-at " + std::to_string(State.StagedAt) + "\nfile " + Escaped(State.FileName) + "\n";
  for (const StagedCapsule &Capsule : State.Capsules) {
    Text += "capsule " + GuidText(Capsule.CapsuleGuid) + " " + std::to_string(Capsule.Size) + " " +
            Escaped(Capsule.Path) + "\n";
    for (const StagedImage &Image : Capsule.Images) {
      Text += "image " + GuidText(Image.ImageTypeId) + " " + std::to_string(Image.ImageIndex) + " " +
              std::to_string(Image.HardwareInstance) + "\n";
    }
  }
  for (const TargetBefore &Target : State.Targets) {
    Text += "target " + GuidText(Target.FwClass) + " " + std::to_string(Target.LastAttemptVersion) + " " +
            std::to_string(Target.LastAttemptStatus) + "\n";
  }
  for (const ResultBefore &Result : State.Results) {
    Text += "result " + HexNumber(Result.Index, 4).substr(2) + " " + HexText(Result.Header) + "\n";
  }
  return Text + LastLine + "\n";
}

std::vector<std::string> Fields(const std::string &Line) {
  std::vector<std::string> Found;
  size_t Start = 0;
  for (size_t Blank; (Blank = Line.find(' ', Start)) != std::string::npos; Start = Blank + 1) {
    Found.push_back(Line.substr(Start, Blank - Start));
  }
  Found.push_back(Line.substr(Start));
  return Found;
}

bool ReadTime(const std::vector<std::string> &Field, StagingState *State) {
  return ReadNumber(Field[1], &State->StagedAt);
}

bool ReadFileName(const std::vector<std::string> &Field, StagingState *State) {
  return ReadEscaped(Field[1], &State->FileName);
}

bool ReadCapsule(const std::vector<std::string> &Field, StagingState *State) {
  StagedCapsule Capsule{};
  State->Capsules.push_back(Capsule);
  StagedCapsule &Read = State->Capsules.back();
  return ReadGuid(Field[1], &Read.CapsuleGuid) && ReadNumber(Field[2], &Read.Size) && ReadEscaped(Field[3], &Read.Path);
}

bool ReadImage(const std::vector<std::string> &Field, StagingState *State) {
  StagedImage Image{};
  if (State->Capsules.empty() || !ReadGuid(Field[1], &Image.ImageTypeId) || !ReadNumber(Field[2], &Image.ImageIndex) ||
      !ReadNumber(Field[3], &Image.HardwareInstance)) {
    return false;
  }
  State->Capsules.back().Images.push_back(Image);
  return true;
}

bool ReadTarget(const std::vector<std::string> &Field, StagingState *State) {
  TargetBefore Target{};
  State->Targets.push_back(Target);
  TargetBefore &Read = State->Targets.back();
  return ReadGuid(Field[1], &Read.FwClass) && ReadNumber(Field[2], &Read.LastAttemptVersion) &&
         ReadNumber(Field[3], &Read.LastAttemptStatus);
}

bool ReadResult(const std::vector<std::string> &Field, StagingState *State) {
  ResultBefore Result{};
  State->Results.push_back(Result);
  ResultBefore &Read = State->Results.back();
  return Field[1].size() == 4 && ReadNumber(Field[1], &Read.Index, 16) &&
         ReadHex(Field[2], sizeof(EFI_CAPSULE_RESULT_VARIABLE_HEADER), &Read.Header);
}

struct LineKind {
  const char *Key;
  size_t Fields;  // after the key
  bool (*Read)(const std::vector<std::string> &Field, StagingState *State);
  bool Once;
};
constexpr LineKind LineKinds[] = {
    {"staged-at", 1, ReadTime, true}, {"file", 1, ReadFileName, true},  {"capsule", 3, ReadCapsule, false},
    {"image", 3, ReadImage, false},   {"target", 3, ReadTarget, false}, {"result", 2, ReadResult, false},
};

// What is wrong with the text, or "".
std::string ParseState(const std::string &Text, StagingState *State) {
  if (Text.empty() || Text.back() != '\n') return "it does not end with a whole line";
  std::vector<std::string> Lines;
  for (size_t Start = 0, End; Start < Text.size(); Start = End + 1) {
    End = Text.find('\n', Start);
    Lines.push_back(Text.substr(Start, End - Start));
  }
  if (Lines.front() != FirstLine) return "line 1 is not \"" + FirstLine + "\"";
  if (Lines.back() != LastLine) return "its last line is not \"" + LastLine + "\": it is cut short";
  size_t Seen[std::size(LineKinds)] = {};
  for (size_t Index = 1; Index + 1 < Lines.size(); ++Index) {
    std::vector<std::string> Field = Fields(Lines[Index]);
    std::string Where = "line " + std::to_string(Index + 1);
    const LineKind *Kind = std::find_if(std::begin(LineKinds), std::end(LineKinds),
                                        [&](const LineKind &Known) { return Field[0] == Known.Key; });
    if (Kind == std::end(LineKinds)) return Where + " is of no known kind";
    if (Field.size() != Kind->Fields + 1 || !Kind->Read(Field, State))
      return Where + " is not a readable " + Field[0] + " line";
    if (++Seen[Kind - LineKinds] > 1 && Kind->Once) return Where + " is a second " + Field[0] + " line";
  }
  for (size_t Index = 0; Index < std::size(LineKinds); ++Index) {
    if (LineKinds[Index].Once && Seen[Index] == 0) return "it has no " + std::string(LineKinds[Index].Key) + " line";
  }
  if (State->Capsules.empty()) return "it names no capsule";
  return "";
}

// The folder of Path and its last name.
void SplitPath(const std::string &Path, std::string *Parent, std::string *Name) {
  size_t Slash = Path.rfind('/');
  *Parent = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Path.substr(0, Slash);
  *Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string OpenParent(SystemCalls &Os, const std::string &Path, Folder *Parent, std::string *Name) {
  std::string ParentPath;
  SplitPath(Path, &ParentPath, Name);
  if (Name->empty()) return "the state file " + Path + " names a folder";
  int Error = OpenFolder(Os, ParentPath, Parent);
  if (Error == ENOENT) return "the folder " + ParentPath + " of the state file does not exist";
  return Error == 0 ? "" : StepFailure("opening the folder " + ParentPath + " of the state file", Error);
}

}  // namespace

StagingState DescribeStaging(INT64 StagedAt, const std::string &FileName, const std::vector<CapsuleLayout> &Layouts,
                             const ResourceTable &Table, const CapsuleResults &Results) {
  StagingState State{StagedAt, FileName, {}, {}, {}};
  auto NoteTarget = [&](const EFI_GUID &Target) {
    const ResourceEntry *Entry = FindResource(Table, Target);
    for (const TargetBefore &Noted : State.Targets) {
      if (SameGuid(Noted.FwClass, Target)) return;
    }
    if (Entry != nullptr) State.Targets.push_back({Target, Entry->LastAttemptVersion, Entry->LastAttemptStatus});
  };
  for (const CapsuleLayout &Layout : Layouts) {
    StagedCapsule Capsule{Layout.Path, Layout.Header.CapsuleGuid, Layout.FileSize, {}};
    for (const FmpImage &Image : Layout.Images) {
      Capsule.Images.push_back({Image.ImageTypeId, Image.ImageIndex, Image.HardwareInstance});
      NoteTarget(Image.ImageTypeId);
    }
    if (!Layout.FirmwareManagement) NoteTarget(Layout.Header.CapsuleGuid);
    State.Capsules.push_back(Capsule);
  }
  for (const CapsuleResult &Result : Results.Results) State.Results.push_back({Result.Index, Result.Header});
  return State;
}

std::string WriteStagingState(SystemCalls &Os, const std::string &Path, const StagingState &State) {
  Folder Parent(Os);
  std::string Name;
  std::string Failure = OpenParent(Os, Path, &Parent, &Name);
  if (!Failure.empty()) return Failure;
  std::string Temporary = Name + ".tmp";
  int Fd = -1;
  int Error = Os.Open(Parent.Handle.Fd, Temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, &Fd);
  if (Error != 0) return StepFailure("creating " + Parent.PathOf(Temporary), Error);
  std::string Text = StateText(State);
  std::string Step = "writing " + Parent.PathOf(Temporary);
  Error = WriteAll(Os, Fd, reinterpret_cast<const UINT8 *>(Text.data()), Text.size());
  if (Error == 0) {
    Step = "flushing " + Parent.PathOf(Temporary);
    Error = Os.Flush(Fd);
  }
  int Closed = Os.Close(Fd);
  if (Error == 0 && Closed != 0) {
    Step = "closing " + Parent.PathOf(Temporary);
    Error = Closed;
  }
  if (Error == 0) {
    Step = "renaming " + Parent.PathOf(Temporary) + " to " + Name;
    Error = Os.Rename(Parent.Handle.Fd, Temporary, Name);
  }
  if (Error != 0) {
    Os.Unlink(Parent.Handle.Fd, Temporary);
    return StepFailure(Step, Error);
  }
  // Until the folder is flushed, a power cut may leave either file, each whole.
  Error = Os.Flush(Parent.Handle.Fd);
  return Error == 0 ? "" : StepFailure("flushing the folder of " + Path, Error);
}

std::string ReadStagingState(SystemCalls &Os, const std::string &Path, StagingState *State, bool *Exists) {
  *State = {};
  *Exists = false;
  struct stat Status {};
  int Error = Os.StatAt(AT_FDCWD, Path, &Status);
  if (Error == ENOENT) return "";
  if (Error != 0) return StepFailure("looking for the state file " + Path, Error);
  *Exists = true;
  std::vector<UINT8> Bytes;
  std::string Failure = ReadRegularFile(Os, AT_FDCWD, Path, "the state file " + Path, false, StateFileLimit, &Bytes);
  if (!Failure.empty()) return Failure;
  StagingState Read{};
  std::string Fault = ParseState(std::string(Bytes.begin(), Bytes.end()), &Read);
  if (!Fault.empty()) return "the state file " + Path + " is corrupt, so it is not trusted: " + Fault;
  *State = Read;
  return "";
}

std::string DeleteStagingState(SystemCalls &Os, const std::string &Path) {
  struct stat Status {};
  if (Os.StatAt(AT_FDCWD, Path, &Status) == ENOENT) return "";
  Folder Parent(Os);
  std::string Name;
  std::string Failure = OpenParent(Os, Path, &Parent, &Name);
  if (!Failure.empty()) return Failure;
  int Error = Os.Unlink(Parent.Handle.Fd, Name);
  return Error == 0 || Error == ENOENT ? "" : StepFailure("deleting the state file " + Path, Error);
}

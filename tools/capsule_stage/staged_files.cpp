// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/staged_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "include/capsule_file_store/formats.h"
#include "tools/capsule_stage/uboot_variable_file.h"

namespace {

constexpr size_t Prefix = 5;  // "BIOS_"
constexpr size_t TimeDigits = 6;

bool TwoDigits(const std::string &Text, size_t At, int Below) {
  if (Text[At] < '0' || Text[At] > '9' || Text[At + 1] < '0' || Text[At + 1] > '9') return false;
  return (Text[At] - '0') * 10 + (Text[At + 1] - '0') < Below;
}

// "BIOS_hhmmss" and the extension, with the hour, minute and second in range.
bool HasStagingForm(const std::string &Name, const std::string &Extension) {
  if (Name.size() != Prefix + TimeDigits + Extension.size()) return false;
  if (Name.compare(0, Prefix, "BIOS_") != 0 || Name.compare(Prefix + TimeDigits, Extension.size(), Extension) != 0) {
    return false;
  }
  return TwoDigits(Name, Prefix, 24) && TwoDigits(Name, Prefix + 2, 60) && TwoDigits(Name, Prefix + 4, 60);
}

}  // namespace

std::string CapsuleFileNameNow(SystemCalls &Os) {
  int Hour = 0, Minute = 0, Second = 0;
  Os.LocalTime(&Hour, &Minute, &Second);
  char Name[sizeof(DiskCapsuleRecord::FileName) / sizeof(CHAR16)];
  snprintf(Name, sizeof(Name), CAPSULE_FILE_NAME_FORMAT, Hour, Minute, Second);
  return Name + 1;  // the record's name, without its backslash
}

std::string TemporaryNameOf(const std::string &CapsuleFileName) {
  return CapsuleFileName.substr(0, CapsuleFileName.rfind('.')) + ".tmp";
}

bool IsStagedFileName(const std::string &Name) { return HasStagingForm(Name, ".cap"); }

bool IsStagedFile(SystemCalls &Os, const Folder &Esp, const std::string &Name, bool Temporary, struct stat *Found,
                  std::string *Failure) {
  if (!HasStagingForm(Name, Temporary ? ".tmp" : ".cap")) return false;
  int Error = Os.StatAt(Esp.Handle.Fd, Name, Found);
  if (Error != 0 && Error != ENOENT) *Failure = StepFailure("looking for " + Esp.PathOf(Name), Error);
  return Error == 0 && S_ISREG(Found->st_mode);
}

bool SameFile(const struct stat &A, const struct stat &B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

std::string FindLeftovers(SystemCalls &Os, const Folder &Esp, const std::string &Named,
                          std::vector<Leftover> *Leftovers) {
  Leftovers->clear();
  std::vector<std::string> Names;
  int Error = Os.ListFolder(Esp.Handle.Fd, &Names);
  if (Error != 0) return StepFailure("listing " + Esp.Path, Error);
  std::sort(Names.begin(), Names.end());  // in the same order on every file system
  struct stat Kept {};
  bool Keeps = !Named.empty() && Os.StatAt(Esp.Handle.Fd, Named, &Kept) == 0;
  for (const std::string &Name : Names) {
    std::string Failure;
    struct stat Found {};
    for (bool Temporary : {true, false}) {
      if (!IsStagedFile(Os, Esp, Name, Temporary, &Found, &Failure)) continue;
      if (!Temporary && Keeps && SameFile(Found, Kept)) continue;
      Leftovers->push_back({Name, static_cast<uint64_t>(Found.st_blocks) * 512, Temporary});
    }
    // The new variable file of an interrupted change of U-Boot's.
    if (Name == UbootVariableTemporaryName && Os.StatAt(Esp.Handle.Fd, Name, &Found) == 0 && S_ISREG(Found.st_mode)) {
      Leftovers->push_back({Name, static_cast<uint64_t>(Found.st_blocks) * 512, true});
    }
    if (!Failure.empty()) return Failure;
  }
  return "";
}

void RemoveLeftovers(SystemCalls &Os, const Folder &Esp, const std::vector<Leftover> &Leftovers, std::ostream &Out,
                     std::ostream &Err) {
  for (const Leftover &File : Leftovers) {
    int Error = Os.Unlink(Esp.Handle.Fd, File.Name);
    if (Error == 0) {
      Out << DescribeLeftover(Esp, File, "removed") << "\n";
    } else if (Error != ENOENT) {
      Err << "capsule-stage: " << StepFailure("removing the leftover " + Esp.PathOf(File.Name), Error) << "\n";
    }
  }
}

std::string DescribeLeftover(const Folder &Esp, const Leftover &File, const std::string &Verb) {
  return Verb + " leftover " + Esp.PathOf(File.Name) +
         (File.Temporary ? " (the temporary file of an interrupted run)" : " (a capsule file no record names)");
}

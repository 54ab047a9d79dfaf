// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/resource_table.h"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <optional>

#include "platform/uefi_services.h"
#include "support/text_readers.h"
#include "tools/capsule_stage/file_io.h"
#include "tools/common/host_text.h"

namespace {

// A sysfs attribute is one page at most.
constexpr size_t AttributeFileLimit = 1 << 16;

// The kernel makes entry0 up to one below the table's count; none lies beyond.
constexpr UINT32 MaximumEntries = 4096;

struct NumberField {
  const char *File;
  UINT32 ResourceEntry::*Field;
  int Base;  // capsule_flags is shown as 0x and hexadecimal digits
};
constexpr NumberField NumberFields[] = {
    {"fw_type", &ResourceEntry::FwType, 10},
    {"fw_version", &ResourceEntry::FwVersion, 10},
    {"lowest_supported_fw_version", &ResourceEntry::LowestSupportedFwVersion, 10},
    {"capsule_flags", &ResourceEntry::CapsuleFlags, 16},
    {"last_attempt_version", &ResourceEntry::LastAttemptVersion, 10},
    {"last_attempt_status", &ResourceEntry::LastAttemptStatus, 10},
};

const char *const FirmwareTypes[] = {"unknown firmware", "system firmware", "device firmware", "UEFI driver"};

const char *const LastAttemptStatuses[] = {
    "LAST_ATTEMPT_STATUS_SUCCESS",
    "LAST_ATTEMPT_STATUS_ERROR_UNSUCCESSFUL",
    "LAST_ATTEMPT_STATUS_ERROR_INSUFFICIENT_RESOURCES",
    "LAST_ATTEMPT_STATUS_ERROR_INCORRECT_VERSION",
    "LAST_ATTEMPT_STATUS_ERROR_INVALID_FORMAT",
    "LAST_ATTEMPT_STATUS_ERROR_AUTH_ERROR",
    "LAST_ATTEMPT_STATUS_ERROR_PWR_EVT_AC",
    "LAST_ATTEMPT_STATUS_ERROR_PWR_EVT_BATT",
    "LAST_ATTEMPT_STATUS_ERROR_UNSATISFIED_DEPENDENCIES",
};
constexpr UINT32 VendorStatusFirst = 0x1000, VendorStatusLast = 0x4000;

// The text of an attribute file without its one closing newline.
std::string ReadAttribute(SystemCalls &Os, const std::string &Path, std::string *Text) {
  std::vector<UINT8> Bytes;
  std::string Failure = ReadRegularFile(Os, AT_FDCWD, Path, Path, true, AttributeFileLimit, &Bytes);
  if (!Failure.empty()) return Failure;
  Text->assign(Bytes.begin(), Bytes.end());
  if (!Text->empty() && Text->back() == '\n') Text->pop_back();
  return "";
}

std::string ParseNumber(const std::string &Path, const std::string &Text, int Base, UINT32 *Value) {
  const char *Start = Text.data();
  const char *End = Text.data() + Text.size();
  if (Base == 16 && Text.rfind("0x", 0) == 0) Start += 2;
  bool Sound = Start != End && *Start != '+' && *Start != '-';
  std::from_chars_result Read = std::from_chars(Start, End, *Value, Base);
  if (Sound && Read.ec == std::errc() && Read.ptr == End) return "";
  return Path + " holds \"" + Text + "\", not a " + (Base == 16 ? "0x-prefixed hexadecimal" : "decimal") +
         " number of 32 bits";
}

std::string ParseGuid(const std::string &Path, const std::string &Text, EFI_GUID *Guid) {
  std::optional<std::u16string> Wide = Utf8ToUcs2(Text);
  if (Wide && Wide->size() == 36 &&
      ParseGuidText(reinterpret_cast<const CHAR16 *>(Wide->c_str()), Guid) == EFI_SUCCESS) {
    return "";
  }
  return Path + " holds \"" + Text + "\", not a GUID";
}

std::string ReadEntry(SystemCalls &Os, const std::string &Folder, ResourceEntry *Entry) {
  std::string Text;
  std::string Failure = ReadAttribute(Os, Folder + "/fw_class", &Text);
  if (Failure.empty()) Failure = ParseGuid(Folder + "/fw_class", Text, &Entry->FwClass);
  for (const NumberField &Number : NumberFields) {
    if (!Failure.empty()) break;
    std::string Path = Folder + "/" + Number.File;
    Failure = ReadAttribute(Os, Path, &Text);
    if (Failure.empty()) Failure = ParseNumber(Path, Text, Number.Base, &(Entry->*Number.Field));
  }
  return Failure;
}

std::string TargetKind(const CapsuleLayout &Layout) {
  return Layout.FirmwareManagement ? "image type " : "capsule GUID ";
}

CheckLine CheckTarget(const ResourceTable &Table, const std::string &Subject, const std::string &Kind,
                      const EFI_GUID &Target) {
  const ResourceEntry *Entry = FindResource(Table, Target);
  std::string Named = Kind + GuidText(Target);
  if (Entry != nullptr) return {Subject, Verdict::Pass, Named + " is " + DescribeResource(*Entry)};
  return {Subject, Verdict::Fail,
          "no entry of the firmware's resource table (" + Table.Folder + "/entries) has the fw_class of its " + Named +
              ": the firmware knows no device that this capsule updates"};
}

}  // namespace

std::string ReadResourceTable(SystemCalls &Os, const std::string &Sysfs, ResourceTable *Table) {
  Table->Folder = Sysfs + "/firmware/efi/esrt";
  Table->Entries.clear();
  struct stat Status {};
  int Error = Os.StatAt(AT_FDCWD, Table->Folder, &Status);
  Table->Present = Error == 0;
  if (Error == ENOENT) return "";
  if (Error != 0) return StepFailure("looking for " + Table->Folder, Error);
  if (!S_ISDIR(Status.st_mode)) return Table->Folder + " is not a folder";
  for (UINT32 Index = 0; Index < MaximumEntries; ++Index) {
    ResourceEntry Entry{};
    Entry.Name = "entry" + std::to_string(Index);
    std::string Folder = Table->Folder + "/entries/" + Entry.Name;
    Error = Os.StatAt(AT_FDCWD, Folder, &Status);
    if (Error == ENOENT) break;
    if (Error != 0) return StepFailure("looking for " + Folder, Error);
    std::string Failure = ReadEntry(Os, Folder, &Entry);
    if (!Failure.empty()) return Failure;
    Table->Entries.push_back(Entry);
  }
  return "";
}

const ResourceEntry *FindResource(const ResourceTable &Table, const EFI_GUID &Target) {
  for (const ResourceEntry &Entry : Table.Entries) {
    if (SameGuid(Entry.FwClass, Target)) return &Entry;
  }
  return nullptr;
}

std::vector<CheckLine> CheckTargets(const ResourceTable &Table, const CapsuleLayout &Layout) {
  if (!LayoutIsSound(Layout)) return {};
  if (!Table.Present) {
    return {{CapsuleSubject(Layout) + " target", Verdict::Warn,
             "the firmware gives no resource table (no " + Table.Folder + "), so no target can be checked"}};
  }
  if (!Layout.FirmwareManagement) {
    return {CheckTarget(Table, CapsuleSubject(Layout) + " target", TargetKind(Layout), Layout.Header.CapsuleGuid)};
  }
  std::vector<CheckLine> Lines;
  for (const FmpImage &Image : Layout.Images) {
    Lines.push_back(CheckTarget(Table, ImageSubject(Layout, Image) + " target", TargetKind(Layout), Image.ImageTypeId));
  }
  return Lines;
}

std::string DescribeResource(const ResourceEntry &Entry) {
  std::string Type = Entry.FwType < std::size(FirmwareTypes) ? FirmwareTypes[Entry.FwType]
                                                             : "firmware of type " + std::to_string(Entry.FwType);
  return Entry.Name + ": " + Type + ", version " + std::to_string(Entry.FwVersion) + ", lowest supported " +
         std::to_string(Entry.LowestSupportedFwVersion) + "; last attempt version " +
         std::to_string(Entry.LastAttemptVersion) + ", " + LastAttemptStatusName(Entry.LastAttemptStatus);
}

std::string LastAttemptStatusName(UINT32 Status) {
  if (Status < std::size(LastAttemptStatuses)) return LastAttemptStatuses[Status];
  if (Status >= VendorStatusFirst && Status <= VendorStatusLast) return "vendor status " + HexNumber(Status, 4);
  return "last attempt status " + HexNumber(Status, 8);
}

// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_file/record_file.h"

#include <cctype>

#include "platform/uefi_services.h"
#include "service/hand_off_record.h"
#include "tools/common/host_text.h"
#include "tools/common/json_text.h"

namespace {

// Splits a record's file into attributes and record bytes, and words the outcome as text or JSON.
// ReadRecordFile decides from the name or the length whether the file comes from efivarfs, and the
// other functions rely on its Efivarfs and Fault: Attributes has a meaning only when the first is
// set and the second is empty.
constexpr size_t AttributesSize = sizeof(UINT32);

// efivarfs names a variable's file NAME-GUID, the GUID in its 8-4-4-4-12 form.
bool HasEfivarfsName(const std::string &Path) {
  constexpr const char Pattern[] = "-xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
  constexpr size_t Length = sizeof(Pattern) - 1;
  // Without a slash rfind gives npos, and adding 1 wraps to 0, so a bare file name is taken whole.
  std::string Name = Path.substr(Path.rfind('/') + 1);
  // The pattern has 37 characters, so a name needs at least 38: something must stand before the
  // GUID's hyphen.
  if (Name.size() <= Length) return false;
  std::string Tail = Name.substr(Name.size() - Length);
  for (size_t Index = 0; Index < Length; ++Index) {
    bool Hex = isxdigit(static_cast<unsigned char>(Tail[Index])) != 0;
    if (Pattern[Index] == 'x' ? !Hex : Tail[Index] != '-') return false;
  }
  return true;
}

struct AttributeName {
  UINT32 Bit;
  const char *Name;
};
constexpr AttributeName AttributeNames[] = {
    {EFI_VARIABLE_NON_VOLATILE, "non-volatile"},
    {EFI_VARIABLE_BOOTSERVICE_ACCESS, "boot service access"},
    {EFI_VARIABLE_RUNTIME_ACCESS, "runtime access"},
    {0x08, "hardware error record"},
    {0x10, "authenticated write access"},
    {0x20, "time-based authenticated write access"},
    {0x40, "append write"},
};

}  // namespace

RecordFile ReadRecordFile(const std::string &Path, const std::vector<UINT8> &Bytes) {
  // Either sign is enough: 4 + 160 = 164 bytes count as an efivarfs file under any name. Data
  // starts as the whole file, which is already right for a bare record.
  RecordFile Record{Bytes.size(), HasEfivarfsName(Path) || Bytes.size() == AttributesSize + sizeof(DiskCapsuleRecord),
                    0, Bytes, ""};
  if (!Record.Efivarfs) return Record;
  // Only a file recognised by its name can get here, as the length rule implies 164 bytes.
  if (Bytes.size() < AttributesSize) {
    Record.Fault = "the efivarfs file holds " + CountOf(Bytes.size(), "byte") + ", fewer than its " +
                   std::to_string(AttributesSize) + " bytes of attributes";
    Record.Data.clear();
    return Record;
  }
  Record.Attributes = static_cast<UINT32>(ReadLittleEndian(Bytes.data(), AttributesSize));
  Record.Data.assign(Bytes.begin() + AttributesSize, Bytes.end());
  return Record;
}

std::string DescribeLayout(const RecordFile &Record) {
  std::string Text = CountOf(Record.FileSize, "byte");
  if (!Record.Efivarfs) return Text;
  if (!Record.Fault.empty()) return Text + ", an efivarfs file";
  return Text + ", an efivarfs file: " + std::to_string(AttributesSize) + " bytes of attributes, then " +
         std::to_string(Record.Data.size()) + " of the record";
}

std::string AttributesText(UINT32 Attributes) {
  std::string Names;
  UINT32 Named = 0;
  for (const AttributeName &Attribute : AttributeNames) {
    if ((Attributes & Attribute.Bit) == 0) continue;
    Names += (Names.empty() ? "" : ", ") + std::string(Attribute.Name);
    Named |= Attribute.Bit;
  }
  // Bits without a name are shown together: 0x87 names its three low bits and ends with
  // 0x00000080.
  if ((Attributes & ~Named) != 0) Names += (Names.empty() ? "" : ", ") + HexNumber(Attributes & ~Named, 8);
  return HexNumber(Attributes, 8) + " (" + (Names.empty() ? "none" : Names) + ")";
}

std::string RecordJson(const std::string &Path, const RecordFile &Record, const RecordVerdict &Verdict) {
  JsonObject Object;
  Object.Text("record", Path).Number("size", Record.FileSize).Flag("efivarfs", Record.Efivarfs);
  if (Record.Efivarfs && Record.Fault.empty()) {
    Object.Number("attributes", Record.Attributes);
  } else {
    Object.Null("attributes");
  }
  bool Terminated = false;
  JsonObject Fields;
  // After a Fault Data is empty. Fields that are not present are written as null, so their keys
  // remain.
  for (const RecordField &Field : ReadRecordFields(Record.Data, &Terminated)) {
    if (Field.Present) Fields.Text(Field.Name, Field.Text); else Fields.Null(Field.Name);
  }
  Object.Json("fields", Fields.Close()).Flag("name_terminated", Terminated);
  // After a Fault the caller passes a zeroed Verdict, whose status would read as success, so Fault
  // is tested first here and for the status and reason below.
  bool Accepted = Record.Fault.empty() && !EFI_ERROR(Verdict.Status);
  Object.Flag("accepted", Accepted);
  if (Record.Fault.empty()) Object.Text("driver_status", StatusName(Verdict.Status)); else Object.Null("driver_status");
  if (Accepted) Object.Text("file_name", Verdict.Name); else Object.Null("file_name");
  return Object.TextOrNull("reason", Record.Fault.empty() ? Verdict.Reason : Record.Fault).Close();
}

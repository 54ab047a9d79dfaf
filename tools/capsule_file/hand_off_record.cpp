/*
 * Turns the raw bytes of a DiskCapsuleRecord into readable lines and finds out whether
 * ReadHandOffRecord accepts them. DescribeRecord works on the bytes alone and copes with a record
 * cut off at any point. ReadWithDriver puts the same bytes into the active simulator's variable
 * store and then calls ReadHandOffRecord. After a refusal, RefusalReason goes over the bytes again
 * to put a cause into words.
 */
#include "tools/capsule_file/hand_off_record.h"

#include "service/capsule_file_store.h"
#include "service/hand_off_variables.h"
#include "simulator/firmware_simulator.h"
#include "tools/common/host_text.h"

namespace {

constexpr size_t NameOffset = offsetof(DiskCapsuleRecord, FileName);
constexpr size_t NameCharacters = sizeof(DiskCapsuleRecord::FileName) / sizeof(CHAR16);

struct RecordField {
  const char *Name;
  size_t Offset;
  size_t Width;
  bool IsNumber;  // else shown as bytes
};
constexpr RecordField RecordFields[] = {
    {"Reserved1", offsetof(DiskCapsuleRecord, Reserved1), sizeof(DiskCapsuleRecord::Reserved1), true},
    {"Reserved2", offsetof(DiskCapsuleRecord, Reserved2), sizeof(DiskCapsuleRecord::Reserved2), true},
    {"ImageSize", offsetof(DiskCapsuleRecord, ImageSize), sizeof(DiskCapsuleRecord::ImageSize), true},
    {"Reserved3", offsetof(DiskCapsuleRecord, Reserved3), sizeof(DiskCapsuleRecord::Reserved3), false},
};

// The name field's characters up to the first NUL within it and within the
// bytes; Terminated tells whether that NUL was found.
std::u16string NameField(const std::vector<UINT8> &Bytes, bool *Terminated) {
  std::u16string Name;
  *Terminated = false;
  for (size_t Index = 0; Index < NameCharacters; ++Index) {
    size_t Offset = NameOffset + 2 * Index;
    // Both bytes of a character must be present. With 5 bytes from NameOffset on, two characters
    // are read and the odd fifth byte is dropped, leaving Terminated false unless one of the two
    // was NUL.
    if (Bytes.size() < Offset + 2) break;
    char16_t Character = static_cast<char16_t>(ReadLittleEndian(Bytes.data() + Offset, 2));
    if (Character == 0) {
      *Terminated = true;
      break;
    }
    Name += Character;
  }
  return Name;
}

std::string RefusalReason(const std::vector<UINT8> &Bytes) {
  // This comes first because the loop below indexes Bytes without a check of its own.
  if (Bytes.size() < NameOffset + sizeof(CHAR16)) {
    return "the record has " + std::to_string(Bytes.size()) + " bytes, too few to reach the name";
  }
  for (size_t Index = 0; Index < sizeof(DiskCapsuleRecord::Reserved1); ++Index) {
    if (Bytes[Index] != 0) return "Reserved1 is not zero";
  }
  bool Terminated = false;
  NameField(Bytes, &Terminated);
  if (!Terminated) return "the name has no NUL within the name field and the bytes given";
  return "";
}

}  // namespace

std::vector<std::string> DescribeRecord(const std::vector<UINT8> &Bytes) {
  std::vector<std::string> Lines;
  for (const RecordField &Field : RecordFields) {
    std::string Line = std::string(Field.Name) + ": ";
    // A field that is only partly present counts as missing, so the reads below stay within Bytes.
    if (Bytes.size() < Field.Offset + Field.Width) {
      Line += "(missing)";
    } else if (Field.IsNumber) {
      uint64_t Value = ReadLittleEndian(Bytes.data() + Field.Offset, Field.Width);
      Line += HexNumber(Value, static_cast<unsigned>(2 * Field.Width));
    } else {
      Line += HexBytes(Bytes.data() + Field.Offset, Field.Width);
    }
    Lines.push_back(Line);
  }
  bool Terminated = false;
  std::u16string Name = NameField(Bytes, &Terminated);
  std::string Line = "FileName: ";
  // NameField returns an empty name both for a record that ends too early and for one whose first
  // character is NUL; the size tells "(missing)" from "".
  if (Bytes.size() < NameOffset + sizeof(CHAR16)) {
    Line += "(missing)";
  } else {
    Line += "\"" + Ucs2ToUtf8(Name) + "\"";
    if (!Terminated) Line += " (no NUL)";
  }
  Lines.push_back(Line);
  if (Bytes.size() > sizeof(DiskCapsuleRecord)) {
    Lines.push_back("after the record: " + std::to_string(Bytes.size() - sizeof(DiskCapsuleRecord)) +
                    " bytes, ignored");
  }
  return Lines;
}

// ReadHandOffRecord is given no bytes, so the record has to be in the variable store before the
// call. A simulator must be active, as its pointer is used at once.
RecordVerdict ReadWithDriver(const std::vector<UINT8> &Bytes) {
  FirmwareSimulator::Active()->Variables().Put(HandOffRecordName, CapsuleVariableGuid, CapsuleVariableAttributes,
                                               Bytes);
  CHAR16 Name[FileNameBufferSize / sizeof(CHAR16)] = {};
  RecordVerdict Verdict{};
  Verdict.Status = ReadHandOffRecord(Name);
  if (EFI_ERROR(Verdict.Status)) {
    Verdict.Reason = RefusalReason(Bytes);
  } else {
    Verdict.Name = Ucs2ToUtf8(Name);
  }
  return Verdict;
}

/*
 * Shows the fields of a DiskCapsuleRecord as text and reports whether DecodeHandOffRecord accepts
 * it. DescribeRecord and JudgeRecord take the same bytes but do not depend on each other, so
 * either may be called alone or first. The name's length comes from MeasureStoredName and the
 * refusal's cause from the fault that the decoder reports, so neither rule is repeated here.
 */
#include "tools/capsule_file/record_report.h"

#include "service/hand_off_record.h"
#include "tools/common/host_text.h"

namespace {

constexpr size_t NameOffset = offsetof(DiskCapsuleRecord, FileName);

struct RecordField {
  const char *Name;
  size_t Offset;
  size_t Width;
  bool IsNumber;  // else shown as bytes
};
// DescribeRecord prints the fields in this order. FileName is not in the table because it ends at
// a NUL and needs its own handling.
constexpr RecordField RecordFields[] = {
    {"Reserved1", offsetof(DiskCapsuleRecord, Reserved1), sizeof(DiskCapsuleRecord::Reserved1), true},
    {"Reserved2", offsetof(DiskCapsuleRecord, Reserved2), sizeof(DiskCapsuleRecord::Reserved2), true},
    {"ImageSize", offsetof(DiskCapsuleRecord, ImageSize), sizeof(DiskCapsuleRecord::ImageSize), true},
    {"Reserved3", offsetof(DiskCapsuleRecord, Reserved3), sizeof(DiskCapsuleRecord::Reserved3), false},
};

// The name field's characters up to the first NUL within it and within the
// bytes; Terminated tells whether that NUL was found.
std::u16string NameField(const std::vector<UINT8> &Bytes, bool *Terminated) {
  // Length counts characters, not bytes, so the loop steps two bytes at a time from NameOffset:
  // the character at index 3 starts at NameOffset + 6.
  size_t Length = MeasureStoredName(Bytes.data(), Bytes.size(), Terminated);
  std::u16string Name;
  for (size_t Index = 0; Index < Length; ++Index) {
    Name += static_cast<char16_t>(ReadLittleEndian(Bytes.data() + NameOffset + 2 * Index, 2));
  }
  return Name;
}

std::string RefusalReason(HandOffRecordFault Fault, size_t Size) {
  switch (Fault) {
    case HandOffRecordFault::TooShort:
      return "the record has " + std::to_string(Size) + " bytes, too few to reach the name";
    case HandOffRecordFault::ReservedNotZero:
      return "Reserved1 is not zero";
    case HandOffRecordFault::NameUnterminated:
      return "the name has no NUL within the name field and the bytes given";
    // None leaves the switch and gives an empty reason, which main.cpp does not print.
    case HandOffRecordFault::None:
      break;
  }
  return "";
}

}  // namespace

std::vector<std::string> DescribeRecord(const std::vector<UINT8> &Bytes) {
  std::vector<std::string> Lines;
  for (const RecordField &Field : RecordFields) {
    std::string Line = std::string(Field.Name) + ": ";
    // The whole field must be present: a 4-byte field of which 3 bytes are there is shown as
    // "(missing)" and is not read.
    if (Bytes.size() < Field.Offset + Field.Width) {
      Line += "(missing)";
    } else if (Field.IsNumber) {
      uint64_t Value = ReadLittleEndian(Bytes.data() + Field.Offset, Field.Width);
      // Two hex digits for each byte, so a 4-byte field asks for 8.
      Line += HexNumber(Value, static_cast<unsigned>(2 * Field.Width));
    } else {
      Line += HexBytes(Bytes.data() + Field.Offset, Field.Width);
    }
    Lines.push_back(Line);
  }
  bool Terminated = false;
  std::u16string Name = NameField(Bytes, &Terminated);
  std::string Line = "FileName: ";
  // An empty Name alone does not tell a record that stops before the name from one that stores an
  // empty name.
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

RecordVerdict JudgeRecord(const std::vector<UINT8> &Bytes) {
  CHAR16 Name[HandOffNameFieldSize / sizeof(CHAR16)] = {};
  // Fault starts as None, so a refusal for which the decoder sets no fault ends with an empty
  // Reason.
  HandOffRecordFault Fault = HandOffRecordFault::None;
  RecordVerdict Verdict{};
  Verdict.Status = DecodeHandOffRecord(Bytes.data(), Bytes.size(), Name, &Fault);
  if (EFI_ERROR(Verdict.Status)) {
    Verdict.Reason = RefusalReason(Fault, Bytes.size());
  } else {
    Verdict.Name = Ucs2ToUtf8(Name);
  }
  return Verdict;
}

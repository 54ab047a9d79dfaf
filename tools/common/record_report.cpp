// SPDX-License-Identifier: BSD-2-Clause
#include "tools/common/record_report.h"

#include "service/hand_off_record.h"
#include "tools/common/host_text.h"

namespace {

constexpr size_t NameOffset = offsetof(DiskCapsuleRecord, FileName);

struct RecordFieldLayout {
  const char *Name;
  size_t Offset;
  size_t Width;
  bool IsNumber;  // else shown as bytes
};
constexpr RecordFieldLayout RecordFields[] = {
    {"Reserved1", offsetof(DiskCapsuleRecord, Reserved1), sizeof(DiskCapsuleRecord::Reserved1), true},
    {"Reserved2", offsetof(DiskCapsuleRecord, Reserved2), sizeof(DiskCapsuleRecord::Reserved2), true},
    {"ImageSize", offsetof(DiskCapsuleRecord, ImageSize), sizeof(DiskCapsuleRecord::ImageSize), true},
    {"Reserved3", offsetof(DiskCapsuleRecord, Reserved3), sizeof(DiskCapsuleRecord::Reserved3), false},
};

// The name field's characters up to the first NUL within it and within the
// bytes; Terminated tells whether that NUL was found.
std::u16string NameField(const std::vector<UINT8> &Bytes, bool *Terminated) {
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
    case HandOffRecordFault::None:
      break;
  }
  return "";
}

}  // namespace

std::vector<RecordField> ReadRecordFields(const std::vector<UINT8> &Bytes, bool *NameTerminated) {
  std::vector<RecordField> Fields;
  for (const RecordFieldLayout &Field : RecordFields) {
    RecordField Read{Field.Name, Bytes.size() >= Field.Offset + Field.Width, ""};
    if (Read.Present && Field.IsNumber) {
      Read.Text = HexNumber(ReadLittleEndian(Bytes.data() + Field.Offset, Field.Width),
                            static_cast<unsigned>(2 * Field.Width));
    } else if (Read.Present) {
      Read.Text = HexBytes(Bytes.data() + Field.Offset, Field.Width);
    }
    Fields.push_back(Read);
  }
  *NameTerminated = false;
  std::u16string Name = NameField(Bytes, NameTerminated);
  Fields.push_back({"FileName", Bytes.size() >= NameOffset + sizeof(CHAR16), Ucs2ToUtf8(Name)});
  return Fields;
}

std::vector<std::string> DescribeRecord(const std::vector<UINT8> &Bytes) {
  std::vector<std::string> Lines;
  bool Terminated = false;
  for (const RecordField &Field : ReadRecordFields(Bytes, &Terminated)) {
    std::string Line = Field.Name + ": ";
    if (!Field.Present) {
      Line += "(missing)";
    } else if (Field.Name == "FileName") {
      Line += "\"" + Field.Text + "\"" + (Terminated ? "" : " (no NUL)");
    } else {
      Line += Field.Text;
    }
    Lines.push_back(Line);
  }
  if (Bytes.size() > sizeof(DiskCapsuleRecord)) {
    Lines.push_back("after the record: " + std::to_string(Bytes.size() - sizeof(DiskCapsuleRecord)) +
                    " bytes, ignored");
  }
  return Lines;
}

RecordVerdict JudgeRecord(const std::vector<UINT8> &Bytes) {
  CHAR16 Name[HandOffNameFieldSize / sizeof(CHAR16)] = {};
  HandOffRecordFault Fault = HandOffRecordFault::None;
  RecordVerdict Verdict{};
  Verdict.Status = DecodeHandOffRecord(Bytes.data(), Bytes.size(), Name, &Fault);
  if (EFI_ERROR(Verdict.Status)) {
    Verdict.Reason = RefusalReason(Fault, Bytes.size());
  } else {
    Verdict.Name = Ucs2ToUtf8(Name);
    Verdict.RootFile = IsRootFileName(Name);
  }
  return Verdict;
}

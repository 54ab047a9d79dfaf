// SPDX-License-Identifier: BSD-2-Clause
#include "service/hand_off_record.h"

#include "support/memory.h"

namespace {

constexpr UINTN NameOffset = offsetof(DiskCapsuleRecord, FileName);
constexpr UINTN NameCharacters = HandOffNameFieldSize / sizeof(CHAR16);
// The smallest record that holds a name: its NUL alone.
constexpr UINTN MinimumRecordSize = NameOffset + sizeof(CHAR16);

bool ReservedBytesAreZero(const UINT8 *Record) {
  for (UINTN Index = 0; Index < sizeof(DiskCapsuleRecord::Reserved1); ++Index) {
    if (Record[Index] != 0) return false;
  }
  return true;
}

HandOffRecordFault FaultOf(const UINT8 *Record, UINTN Size, bool NameTerminated) {
  // The size test comes first so that ReservedBytesAreZero does not read past a short record.
  if (Size < MinimumRecordSize) return HandOffRecordFault::TooShort;
  if (!ReservedBytesAreZero(Record)) return HandOffRecordFault::ReservedNotZero;
  return NameTerminated ? HandOffRecordFault::None : HandOffRecordFault::NameUnterminated;
}

}  // namespace

VOID EncodeHandOffRecord(UINT64 ImageSize, const CHAR16 *NameField, DiskCapsuleRecord *Record) {
  ZeroMemory(Record, sizeof(*Record));
  Record->ImageSize = static_cast<UINT32>(ImageSize);
  CopyMemory(Record->FileName, NameField, HandOffNameFieldSize);
}

UINTN MeasureStoredName(const UINT8 *Record, UINTN Size, bool *Terminated) {
  // A half character at the end is dropped: 5 bytes behind NameOffset give 2 characters.
  UINTN Available = Size > NameOffset ? (Size - NameOffset) / sizeof(CHAR16) : 0;
  if (Available > NameCharacters) Available = NameCharacters;
  for (UINTN Index = 0; Index < Available; ++Index) {
    const UINT8 *Character = Record + NameOffset + Index * sizeof(CHAR16);
    if (Character[0] == 0 && Character[1] == 0) {
      *Terminated = true;
      return Index;
    }
  }
  *Terminated = false;
  return Available;
}

EFI_STATUS DecodeHandOffRecord(const UINT8 *Record, UINTN Size, CHAR16 *NameField, HandOffRecordFault *Fault) {
  bool Terminated = false;
  UINTN Length = MeasureStoredName(Record, Size, &Terminated);
  *Fault = FaultOf(Record, Size, Terminated);
  if (*Fault != HandOffRecordFault::None) return EFI_UNSUPPORTED;
  ZeroMemory(NameField, HandOffNameFieldSize);
  // The NUL was found within the field's 64 characters, so Length is at most 63 and the copy, NUL
  // included, fits.
  CopyMemory(NameField, Record + NameOffset, (Length + 1) * sizeof(CHAR16));
  return EFI_SUCCESS;
}

bool IsRootFileName(const CHAR16 *Name) {
  if (Name[0] != u'\\' || Name[1] == 0) return false;
  for (const CHAR16 *Character = Name + 1; *Character != 0; ++Character) {
    if (*Character == u'\\' || *Character == u'/') return false;
  }
  bool Dot = Name[1] == u'.' && Name[2] == 0;
  // "\.." is refused, while "\..a" and "\..." pass as plain names.
  bool DotDot = Name[1] == u'.' && Name[2] == u'.' && Name[3] == 0;
  return !Dot && !DotDot;
}

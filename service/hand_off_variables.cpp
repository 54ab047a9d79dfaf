#include "service/hand_off_variables.h"

#include "platform/firmware_tables.h"
#include "service/capsule_file_store.h"
#include "support/memory.h"
#include "support/pool.h"
#include "support/text_readers.h"

namespace {

constexpr UINTN NameOffset = offsetof(DiskCapsuleRecord, FileName);
constexpr UINTN NameCharacters = sizeof(DiskCapsuleRecord::FileName) / sizeof(CHAR16);
// The smallest record that holds a name: its NUL alone.
constexpr UINTN MinimumRecordSize = NameOffset + sizeof(CHAR16);

bool ReservedBytesAreZero(const UINT8 *Record) {
  for (UINTN Index = 0; Index < sizeof(DiskCapsuleRecord::Reserved1); ++Index) {
    if (Record[Index] != 0) return false;
  }
  return true;
}

// Characters of the stored name including its NUL, or 0 when no NUL lies in
// whole characters within both the name field and the bytes read.
UINTN StoredNameLength(const UINT8 *Record, UINTN RecordSize) {
  UINTN Available = (RecordSize - NameOffset) / sizeof(CHAR16);
  if (Available > NameCharacters) Available = NameCharacters;
  for (UINTN Index = 0; Index < Available; ++Index) {
    const UINT8 *Character = Record + NameOffset + Index * sizeof(CHAR16);
    if (Character[0] == 0 && Character[1] == 0) return Index + 1;
  }
  return 0;
}

}  // namespace

EFI_STATUS WriteHandOffVariables(UINTN ImageSize, const CHAR16 *NameBuffer) {
  DiskCapsuleRecord Record;
  ZeroMemory(&Record, sizeof(Record));
  Record.ImageSize = static_cast<UINT32>(ImageSize);
  CopyMemory(Record.FileName, NameBuffer, FileNameBufferSize);

  EFI_STATUS Status = gRuntimeServices->SetVariable(const_cast<CHAR16 *>(HandOffRecordName),
                                                    GuidArgument(CapsuleVariableGuid), CapsuleVariableAttributes,
                                                    sizeof(Record), &Record);
  if (EFI_ERROR(Status)) return Status;

  UINT64 Flag = 0;
  return gRuntimeServices->SetVariable(const_cast<CHAR16 *>(HandOffFlagName), GuidArgument(CapsuleVariableGuid),
                                       CapsuleVariableAttributes, sizeof(Flag), &Flag);
}

EFI_STATUS ReadHandOffRecord(CHAR16 *NameBuffer) {
  CHAR16 *Name = const_cast<CHAR16 *>(HandOffRecordName);
  UINTN Size = 0;
  if (gRuntimeServices->GetVariable(Name, GuidArgument(CapsuleVariableGuid), nullptr, &Size, nullptr) !=
      EFI_BUFFER_TOO_SMALL) {
    return EFI_UNSUPPORTED;
  }
  UINT8 *Record = static_cast<UINT8 *>(AllocateBuffer(Size));
  if (Record == nullptr) return EFI_UNSUPPORTED;

  // The size the read reports is what holds data; the variable may have
  // shrunk since the query.
  EFI_STATUS Status = gRuntimeServices->GetVariable(Name, GuidArgument(CapsuleVariableGuid), nullptr, &Size, Record);
  UINTN NameLength = 0;
  if (!EFI_ERROR(Status) && Size >= MinimumRecordSize && ReservedBytesAreZero(Record)) {
    NameLength = StoredNameLength(Record, Size);
  }
  if (NameLength != 0) {
    ZeroMemory(NameBuffer, FileNameBufferSize);
    CopyMemory(NameBuffer, Record + NameOffset, NameLength * sizeof(CHAR16));
  }
  FreeBuffer(Record);
  return NameLength != 0 ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS WithdrawHandOffRecord(const CHAR16 *NameBuffer) {
  // Only a record read whole and naming another file is kept: one that cannot
  // be read now may still name this file.
  CHAR16 StoredName[FileNameBufferSize / sizeof(CHAR16)];
  if (!EFI_ERROR(ReadHandOffRecord(StoredName)) && CompareText(StoredName, NameBuffer) != 0) return EFI_SUCCESS;
  EFI_STATUS Status = gRuntimeServices->SetVariable(const_cast<CHAR16 *>(HandOffRecordName),
                                                    GuidArgument(CapsuleVariableGuid), CapsuleVariableAttributes, 0,
                                                    nullptr);
  return Status == EFI_NOT_FOUND ? EFI_SUCCESS : Status;
}

// SPDX-License-Identifier: BSD-2-Clause
#include "service/hand_off_variables.h"

#include "platform/firmware_tables.h"
#include "service/capsule_file_store.h"
#include "service/hand_off_record.h"
#include "support/pool.h"
#include "support/text_readers.h"

namespace {

// As ReadHandOffRecord, but EFI_NOT_FOUND when there is no record at all.
EFI_STATUS ReadStoredName(CHAR16 *NameBuffer) {
  CHAR16 *Name = const_cast<CHAR16 *>(HandOffRecordName);
  UINTN Size = 0;
  EFI_STATUS Query = gRuntimeServices->GetVariable(Name, GuidArgument(CapsuleVariableGuid), nullptr, &Size, nullptr);
  if (Query == EFI_NOT_FOUND) return EFI_NOT_FOUND;
  if (Query != EFI_BUFFER_TOO_SMALL) return EFI_UNSUPPORTED;
  UINT8 *Record = static_cast<UINT8 *>(AllocateBuffer(Size));
  if (Record == nullptr) return EFI_UNSUPPORTED;

  // The size the read reports is what holds data; the variable may have
  // shrunk since the query.
  EFI_STATUS Status = gRuntimeServices->GetVariable(Name, GuidArgument(CapsuleVariableGuid), nullptr, &Size, Record);
  if (!EFI_ERROR(Status)) {
    HandOffRecordFault Fault;
    Status = DecodeHandOffRecord(Record, Size, NameBuffer, &Fault);
  }
  FreeBuffer(Record);
  return EFI_ERROR(Status) ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

// "CapsuleUpdateData" already holds the UINT64 0 under the hand-off attributes.
bool FlagIsStored() {
  UINT64 Flag = 1;
  UINT32 Attributes = 0;
  UINTN Size = sizeof(Flag);
  EFI_STATUS Status = gRuntimeServices->GetVariable(const_cast<CHAR16 *>(HandOffFlagName),
                                                    GuidArgument(CapsuleVariableGuid), &Attributes, &Size, &Flag);
  return Status == EFI_SUCCESS && Size == sizeof(Flag) && Attributes == CapsuleVariableAttributes && Flag == 0;
}

}  // namespace

EFI_STATUS WriteHandOffVariables(UINTN ImageSize, const CHAR16 *NameBuffer) {
  DiskCapsuleRecord Record;
  EncodeHandOffRecord(ImageSize, NameBuffer, &Record);

  EFI_STATUS Status = gRuntimeServices->SetVariable(const_cast<CHAR16 *>(HandOffRecordName),
                                                    GuidArgument(CapsuleVariableGuid), CapsuleVariableAttributes,
                                                    sizeof(Record), &Record);
  if (EFI_ERROR(Status)) return Status;

  // Some firmware rewrites its whole variable store on every SetVariable, and
  // not safely against a power cut: a write that would change nothing is left out.
  if (FlagIsStored()) return EFI_SUCCESS;
  UINT64 Flag = 0;
  return gRuntimeServices->SetVariable(const_cast<CHAR16 *>(HandOffFlagName), GuidArgument(CapsuleVariableGuid),
                                       CapsuleVariableAttributes, sizeof(Flag), &Flag);
}

EFI_STATUS ReadHandOffRecord(CHAR16 *NameBuffer) {
  return EFI_ERROR(ReadStoredName(NameBuffer)) ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

EFI_STATUS WithdrawHandOffRecord(const CHAR16 *NameBuffer) {
  // Without a record there is nothing to delete. Otherwise only a record read
  // whole and naming another file is kept: one that cannot be read now may
  // still name this file.
  CHAR16 StoredName[FileNameBufferSize / sizeof(CHAR16)];
  EFI_STATUS Read = ReadStoredName(StoredName);
  if (Read == EFI_NOT_FOUND) return EFI_SUCCESS;
  if (!EFI_ERROR(Read) && CompareText(StoredName, NameBuffer) != 0) return EFI_SUCCESS;
  EFI_STATUS Status = gRuntimeServices->SetVariable(const_cast<CHAR16 *>(HandOffRecordName),
                                                    GuidArgument(CapsuleVariableGuid), CapsuleVariableAttributes, 0,
                                                    nullptr);
  return Status == EFI_NOT_FOUND ? EFI_SUCCESS : Status;
}

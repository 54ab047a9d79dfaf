// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/test_consumer/capsule_results.h"

#pragma GCC poison std

namespace {

// Records the outcome of processed capsules as UEFI variables. WriteCapsuleResults reads the clock
// once, so that all results carry the same time, and has WriteResult store one variable per
// outcome before WriteName stores the two variables that hold names. For each capsule,
// FirstPayload decides the layout: if it finds an image header, the firmware-management part
// follows the common header, otherwise the common header stands alone.
constexpr EFI_GUID CapsuleReportGuid = {0x39B68C46, 0xF7FB, 0x441B, {0xB6, 0xEC, 0x16, 0xB0, 0xF6, 0x98, 0x21, 0xF3}};
constexpr EFI_GUID FirmwareManagementCapsuleGuid = {
    0x6DCBD5ED, 0xE82D, 0x4C44, {0xBD, 0xA1, 0x71, 0x94, 0x19, 0x9A, 0xD9, 0x2A}};
constexpr UINT32 ResultAttributes = 7;  // non-volatile, boot-service and runtime access
constexpr UINTN HighestResult = 0xFFFF;

struct ResultHeader {
  UINT32 VariableTotalSize;
  UINT32 Reserved;
  EFI_GUID CapsuleGuid;
  EFI_TIME CapsuleProcessed;
  EFI_STATUS CapsuleStatus;
};
// The structure is copied out as raw bytes, so its layout is the variable's format: 4 + 4 + 16 +
// 16 + 8 = 48, without padding.
static_assert(sizeof(ResultHeader) == 48, "ResultHeader");

// Followed by the capsule's file name and the target, each with its NUL.
struct FirmwareManagementResult {
  UINT16 Version;
  UINT8 PayloadIndex;
  UINT8 UpdateImageIndex;
  EFI_GUID UpdateImageTypeId;
};
static_assert(sizeof(FirmwareManagementResult) == 20, "FirmwareManagementResult");
constexpr UINT16 FirmwareManagementResultVersion = 1;

// What follows the capsule header of a firmware-management capsule: the
// counts, then the UINT64 offsets of the embedded drivers and the payloads.
struct FirmwareManagementHeader {
  UINT32 Version;
  UINT16 EmbeddedDriverCount;
  UINT16 PayloadItemCount;
};
static_assert(sizeof(FirmwareManagementHeader) == 8, "FirmwareManagementHeader");

// The fields take 21 bytes, but sizeof rounds up to 24, and FirstPayload requires that many to
// remain.
struct FirmwareManagementImageHeader {
  UINT32 Version;
  EFI_GUID UpdateImageTypeId;
  UINT8 UpdateImageIndex;
};

constexpr UINTN NameLength = 11;  // "Capsule" and four hexadecimal digits

// Takes the highest digit first, by shifts of 12, 8, 4 and 0: 0x1A gives "Capsule001A". Bits above
// the low 16 would be dropped, so Number must not exceed HighestResult.
VOID ResultName(UINTN Number, CHAR16 (&Name)[NameLength + 1]) {
  constexpr CHAR16 Prefix[] = u"Capsule";
  constexpr CHAR16 Digits[] = u"0123456789ABCDEF";
  for (UINTN Index = 0; Index < 7; ++Index) Name[Index] = Prefix[Index];
  for (UINTN Index = 0; Index < 4; ++Index) Name[7 + Index] = Digits[(Number >> (4 * (3 - Index))) & 0xF];
  Name[NameLength] = 0;
}

// The image header of the first payload of a firmware-management capsule
// whose counts and offset lie within it, else null.
const FirmwareManagementImageHeader *FirstPayload(const EFI_CAPSULE_HEADER *Capsule) {
  if (!SameGuid(Capsule->CapsuleGuid, FirmwareManagementCapsuleGuid)) return nullptr;
  UINT64 Size = Capsule->CapsuleImageSize;
  UINT64 Start = Capsule->HeaderSize;
  // Start is compared first because the unsigned subtraction would wrap if it were larger than
  // Size.
  if (Start > Size || Size - Start < sizeof(FirmwareManagementHeader)) return nullptr;
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Capsule) + Start;
  const auto *Header = reinterpret_cast<const FirmwareManagementHeader *>(Bytes);
  // The drivers' offsets come before the payloads': with two drivers, the first payload's offset
  // lies at 8 + 2 * 8 = 24, counted from the end of the capsule header.
  UINT64 OffsetAt = sizeof(FirmwareManagementHeader) + sizeof(UINT64) * Header->EmbeddedDriverCount;
  if (Header->PayloadItemCount == 0 || Size - Start < OffsetAt + sizeof(UINT64)) return nullptr;
  UINT64 Offset = 0;
  // Assembled byte by byte, lowest first, so the offset need not be aligned in memory.
  for (UINTN Index = 0; Index < sizeof(UINT64); ++Index) Offset |= UINT64(Bytes[OffsetAt + Index]) << (8 * Index);
  if (Offset > Size - Start || Size - Start - Offset < sizeof(FirmwareManagementImageHeader)) return nullptr;
  return reinterpret_cast<const FirmwareManagementImageHeader *>(Bytes + Offset);
}

UINTN TextSize(const CHAR16 *Text) {
  UINTN Length = 0;
  while (Text[Length] != 0) ++Length;
  return (Length + 1) * sizeof(CHAR16);
}

VOID CopyBytes(UINT8 *Destination, const VOID *Source, UINTN Size) {
  const UINT8 *From = static_cast<const UINT8 *>(Source);
  for (UINTN Index = 0; Index < Size; ++Index) Destination[Index] = From[Index];
}

EFI_STATUS WriteResult(EFI_SYSTEM_TABLE *SystemTable, UINTN Number, const CapsuleOutcome &Outcome,
                       const EFI_TIME &Now, const CHAR16 *FileName) {
  const FirmwareManagementImageHeader *Payload = FirstPayload(Outcome.Capsule);
  constexpr CHAR16 NoTarget[] = u"";
  UINTN Size = sizeof(ResultHeader);
  // NoTarget is a lone NUL of 2 bytes. With a 16-character file name the variable takes 48 + 20 +
  // 34 + 2 = 104 bytes.
  if (Payload != nullptr) Size += sizeof(FirmwareManagementResult) + TextSize(FileName) + sizeof(NoTarget);
  VOID *Buffer = nullptr;
  EFI_STATUS Status = SystemTable->BootServices->AllocatePool(EfiBootServicesData, Size, &Buffer);
  if (EFI_ERROR(Status)) return Status;
  UINT8 *Bytes = static_cast<UINT8 *>(Buffer);
  ResultHeader Header = {static_cast<UINT32>(Size), 0, Outcome.Capsule->CapsuleGuid, Now, Outcome.Status};
  CopyBytes(Bytes, &Header, sizeof(Header));
  if (Payload != nullptr) {
    // Payload index 0, since FirstPayload looks only at the first one.
    FirmwareManagementResult Result = {FirmwareManagementResultVersion, 0, Payload->UpdateImageIndex,
                                       Payload->UpdateImageTypeId};
    UINTN At = sizeof(Header);
    CopyBytes(Bytes + At, &Result, sizeof(Result));
    At += sizeof(Result);
    CopyBytes(Bytes + At, FileName, TextSize(FileName));
    CopyBytes(Bytes + At + TextSize(FileName), NoTarget, sizeof(NoTarget));
  }
  CHAR16 Name[NameLength + 1];
  ResultName(Number, Name);
  Status = SystemTable->RuntimeServices->SetVariable(Name, GuidArgument(CapsuleReportGuid), ResultAttributes, Size,
                                                     Buffer);
  // Freed whether or not SetVariable succeeded; Status still holds its result.
  SystemTable->BootServices->FreePool(Buffer);
  return Status;
}

EFI_STATUS WriteName(EFI_SYSTEM_TABLE *SystemTable, const CHAR16 *Variable, UINTN Number) {
  CHAR16 Name[NameLength + 1];
  ResultName(Number, Name);
  // The size leaves out the NUL that ResultName appends: 11 * 2 = 22 bytes.
  return SystemTable->RuntimeServices->SetVariable(const_cast<CHAR16 *>(Variable), GuidArgument(CapsuleReportGuid),
                                                   ResultAttributes, NameLength * sizeof(CHAR16), Name);
}

}  // namespace

EFI_STATUS WriteCapsuleResults(EFI_SYSTEM_TABLE *SystemTable, const CapsuleOutcome *Outcomes, UINTN Count,
                               const CHAR16 *FileName) {
  // Zero would make Count - 1 wrap below, and the upper limit keeps every number within four
  // hexadecimal digits.
  if (Count == 0 || Count > HighestResult) return EFI_INVALID_PARAMETER;
  EFI_TIME Now = {};
  // A failing clock does not stop the results; they then carry an all-zero time.
  if (EFI_ERROR(SystemTable->RuntimeServices->GetTime(&Now, nullptr))) Now = {};
  for (UINTN Number = 0; Number < Count; ++Number) {
    EFI_STATUS Status = WriteResult(SystemTable, Number, Outcomes[Number], Now, FileName);
    if (EFI_ERROR(Status)) return Status;
  }
  // Written only once every result is stored. After an earlier failure CapsuleLast is left as it
  // was, while the results already written stay.
  EFI_STATUS Status = WriteName(SystemTable, u"CapsuleLast", Count - 1);
  return EFI_ERROR(Status) ? Status : WriteName(SystemTable, u"CapsuleMax", HighestResult);
}

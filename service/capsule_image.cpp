// SPDX-License-Identifier: BSD-2-Clause
#include "service/capsule_image.h"

#include "support/memory.h"

namespace {

// Copies the bytes because a capsule can start at any address: one of 29 bytes leaves the next
// unaligned.
UINT32 ReadUint32(const UINT8 *Bytes) {
  UINT32 Value;
  CopyMemory(&Value, Bytes, sizeof(Value));
  return Value;
}

bool StartsWithCombinedSignature(const UINT8 *Bytes, UINTN Size) {
  return Size >= sizeof(UINT32) && ReadUint32(Bytes) == CombinedCapsuleSignature;
}

bool CapsuleListIsValid(EFI_CAPSULE_HEADER *const *CapsuleList, UINTN CapsuleCount) {
  if (CapsuleList == nullptr || CapsuleCount == 0 || CapsuleCount > MaximumCapsuleCount) return false;
  for (UINTN Index = 0; Index < CapsuleCount; ++Index) {
    if (CapsuleList[Index] == nullptr || CapsuleSize(CapsuleList[Index]) < sizeof(EFI_CAPSULE_HEADER)) {
      return false;
    }
  }
  return true;
}

// A lone capsule whose first four bytes equal the combined signature is wrapped too; stored bare,
// it would be read back as a combined header. Reads CapsuleList[0], so the list must be checked
// first.
bool NeedsCombinedHeader(EFI_CAPSULE_HEADER *const *CapsuleList, UINTN CapsuleCount) {
  return CapsuleCount > 1 ||
         StartsWithCombinedSignature(reinterpret_cast<const UINT8 *>(CapsuleList[0]), CapsuleSize(CapsuleList[0]));
}

VOID WriteCombinedHeader(UINT8 *Buffer, UINTN CapsuleCount) {
  ZeroMemory(Buffer, sizeof(CombinedCapsuleHeader));
  CombinedCapsuleHeader *Header = reinterpret_cast<CombinedCapsuleHeader *>(Buffer);
  Header->Signature = CombinedCapsuleSignature;
  Header->Version = COMBINED_CAPSULE_VERSION;
  Header->CapsuleCount = static_cast<UINT8>(CapsuleCount);
}

bool Stop(CapsuleWalk *Walk, CapsuleImageFault Fault) {
  Walk->Fault = Fault;
  return false;
}

}  // namespace

UINT32 CapsuleSize(const EFI_CAPSULE_HEADER *Capsule) {
  return ReadUint32(reinterpret_cast<const UINT8 *>(Capsule) + offsetof(EFI_CAPSULE_HEADER, CapsuleImageSize));
}

EFI_STATUS MeasureCapsuleImage(EFI_CAPSULE_HEADER *const *CapsuleList, UINTN CapsuleCount, UINT64 *ImageSize) {
  if (!CapsuleListIsValid(CapsuleList, CapsuleCount)) return EFI_INVALID_PARAMETER;
  UINT64 Size = NeedsCombinedHeader(CapsuleList, CapsuleCount) ? sizeof(CombinedCapsuleHeader) : 0;
  for (UINTN Index = 0; Index < CapsuleCount; ++Index) Size += CapsuleSize(CapsuleList[Index]);
  *ImageSize = Size;
  return EFI_SUCCESS;
}

EFI_STATUS LayOutCapsuleImageHead(EFI_CAPSULE_HEADER *const *CapsuleList, UINTN CapsuleCount, UINT8 *Buffer,
                                  UINTN *Size) {
  if (!NeedsCombinedHeader(CapsuleList, CapsuleCount)) {
    *Size = 0;
    return EFI_SUCCESS;
  }
  if (*Size < sizeof(CombinedCapsuleHeader)) return EFI_OUT_OF_RESOURCES;
  WriteCombinedHeader(Buffer, CapsuleCount);
  *Size = sizeof(CombinedCapsuleHeader);
  return EFI_SUCCESS;
}

EFI_STATUS LayOutCapsuleImage(EFI_CAPSULE_HEADER *const *CapsuleList, UINTN CapsuleCount, UINT8 *Buffer, UINTN *Size) {
  UINTN Placed = *Size;
  EFI_STATUS Status = LayOutCapsuleImageHead(CapsuleList, CapsuleCount, Buffer, &Placed);
  if (EFI_ERROR(Status)) return Status;
  for (UINTN Index = 0; Index < CapsuleCount; ++Index) {
    UINT32 Size32 = CapsuleSize(CapsuleList[Index]);
    if (*Size - Placed < Size32) return EFI_OUT_OF_RESOURCES;
    CopyMemory(Buffer + Placed, CapsuleList[Index], Size32);
    Placed += Size32;
  }
  *Size = Placed;
  return EFI_SUCCESS;
}

VOID StartCapsuleWalk(const UINT8 *Image, UINTN ImageSize, CapsuleWalk *Walk) {
  // Also sets Fault to None, which must therefore be the zero value for NextCapsule to go on.
  ZeroMemory(Walk, sizeof(*Walk));
  Walk->Image = Image;
  Walk->ImageSize = ImageSize;
  Walk->DeclaredCount = 1;
  if (!StartsWithCombinedSignature(Image, ImageSize)) return;
  Walk->Combined = TRUE;
  if (ImageSize < sizeof(CombinedCapsuleHeader)) {
    Stop(Walk, CapsuleImageFault::CombinedHeaderCutShort);
    return;
  }
  Walk->Version = Image[offsetof(CombinedCapsuleHeader, Version)];
  Walk->DeclaredCount = Image[offsetof(CombinedCapsuleHeader, CapsuleCount)];
  Walk->Offset = sizeof(CombinedCapsuleHeader);
}

bool NextCapsule(CapsuleWalk *Walk, UINTN *Offset) {
  if (Walk->Fault != CapsuleImageFault::None || Walk->Walked == Walk->DeclaredCount) return false;
  // Offset never passes ImageSize, so the room left cannot wrap.
  UINTN Room = Walk->ImageSize - Walk->Offset;
  // An empty image ends here, with Room 0 against the 28 bytes needed.
  if (Room < sizeof(EFI_CAPSULE_HEADER)) return Stop(Walk, CapsuleImageFault::CapsuleHeaderCutShort);
  UINT32 Size = CapsuleSize(reinterpret_cast<const EFI_CAPSULE_HEADER *>(Walk->Image + Walk->Offset));
  // The size counts the header itself, so less than 28 cannot be right; a size of 0 would leave
  // Offset where it is.
  if (Size < sizeof(EFI_CAPSULE_HEADER)) return Stop(Walk, CapsuleImageFault::CapsuleSmallerThanHeader);
  if (Room < Size) return Stop(Walk, CapsuleImageFault::CapsuleCutShort);
  *Offset = Walk->Offset;
  Walk->Offset += Size;
  ++Walk->Walked;
  return true;
}

// *CapsuleCount is written only when the walk ends without a fault.
EFI_STATUS JudgeCapsuleImage(const UINT8 *Image, UINTN ImageSize, UINTN *CapsuleCount) {
  CapsuleWalk Walk;
  StartCapsuleWalk(Image, ImageSize, &Walk);
  UINTN Offset = 0;
  while (NextCapsule(&Walk, &Offset)) continue;
  if (Walk.Fault != CapsuleImageFault::None) return EFI_VOLUME_CORRUPTED;
  *CapsuleCount = Walk.Walked;
  return EFI_SUCCESS;
}

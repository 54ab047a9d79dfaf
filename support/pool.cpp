// SPDX-License-Identifier: BSD-2-Clause
#include "support/pool.h"

#include "platform/firmware_tables.h"
#include "support/memory.h"

VOID *AllocateBuffer(UINTN Size) {
  VOID *Buffer = nullptr;
  if (EFI_ERROR(gBootServices->AllocatePool(EfiBootServicesData, Size, &Buffer))) return nullptr;
  return Buffer;
}

VOID *AllocateZeroed(UINTN Size) {
  VOID *Buffer = AllocateBuffer(Size);
  if (Buffer != nullptr && Size != 0) ZeroMemory(Buffer, Size);
  return Buffer;
}

VOID *AllocateCopy(UINTN Size, const VOID *Source) {
  VOID *Buffer = AllocateBuffer(Size);
  if (Buffer != nullptr && Size != 0 && Buffer != Source) CopyMemory(Buffer, Source, Size);
  return Buffer;
}

VOID *ReallocateBuffer(UINTN OldSize, UINTN NewSize, VOID *OldBuffer) {
  VOID *NewBuffer = AllocateZeroed(NewSize);
  if (NewBuffer == nullptr) return nullptr;
  if (OldBuffer != nullptr) {
    // Growing from 16 to 64 bytes copies 16 and leaves the other 48 zero from AllocateZeroed;
    // shrinking from 64 to 16 copies just 16.
    UINTN Kept = OldSize < NewSize ? OldSize : NewSize;
    if (Kept != 0 && NewBuffer != OldBuffer) CopyMemory(NewBuffer, OldBuffer, Kept);
    gBootServices->FreePool(OldBuffer);
  }
  return NewBuffer;
}

VOID FreeBuffer(VOID *Buffer) { gBootServices->FreePool(Buffer); }

// SPDX-License-Identifier: BSD-2-Clause
// Pool allocation wrappers. Every buffer comes from boot-services data; the
// caller owns it and releases it with the FreePool boot service (FreeBuffer).
// A failed allocation is reported only as a null result.
#pragma once

#include "platform/uefi_types.h"

VOID *AllocateBuffer(UINTN Size);
VOID *AllocateZeroed(UINTN Size);
VOID *AllocateCopy(UINTN Size, const VOID *Source);

// A zeroed buffer of NewSize holding the first min(OldSize, NewSize) bytes of
// OldBuffer, which is then freed. On failure OldBuffer stays the caller's.
VOID *ReallocateBuffer(UINTN OldSize, UINTN NewSize, VOID *OldBuffer);

// Releases a pool buffer through the FreePool boot service.
VOID FreeBuffer(VOID *Buffer);

// SPDX-License-Identifier: BSD-2-Clause
// Byte-level primitives: fill with zeros, copy, compare raw byte ranges.
#pragma once

#include "platform/uefi_types.h"

// Stores Length zero bytes; no alignment is required. Returns Buffer.
VOID *ZeroMemory(VOID *Buffer, UINTN Length);

// Copies Length bytes; overlapping ranges end with the destination holding
// what the source held before the copy. Returns Destination.
VOID *CopyMemory(VOID *Destination, const VOID *Source, UINTN Length);

// Compares raw bytes (a NUL is not special) up to the first pair that
// differs: that pair's difference as unsigned bytes, or 0 when all match.
INTN CompareBytes(const VOID *First, const VOID *Second, UINTN Length);

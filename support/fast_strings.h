// The processor's own instructions for moving and storing runs of bytes, and
// whether it reports them fast. Everything specific to the instruction set
// that the memory primitives use lives behind these functions.
#pragma once

#include "platform/uefi_types.h"

// Whether the processor reports fast string operations: enhanced rep movsb
// and rep stosb, or fast short rep movsb. Read from the processor once.
BOOLEAN HasFastStrings();

// Copies Length bytes upwards, from the lowest byte on; a destination below
// an overlapping source is safe.
VOID StringCopyUp(UINT8 *To, const UINT8 *From, UINTN Length);

// Stores Length zero bytes.
VOID StringStoreZeros(UINT8 *To, UINTN Length);

// Stores Words zero 64-bit words and returns the byte after the last one.
UINT8 *StringStoreZeroWords(UINT8 *To, UINTN Words);

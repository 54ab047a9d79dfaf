// SPDX-License-Identifier: BSD-2-Clause
// Formatted output into a caller's buffer: ASCII or UCS-2 format and output in
// any combination, with firmware directives %g (GUID), %t (EFI_TIME) and %r
// (EFI_STATUS). Output that does not fit is cut off silently; the result is
// always terminated and the count excludes the terminator. Nothing is
// allocated. Variadic arguments are 64-bit slots (the Microsoft x64 convention
// on x86-64, AAPCS64 on AArch64).
#pragma once

#include "platform/uefi_types.h"
#include "support/text_limits.h"

constexpr UINT32 FormatFlagUcs2Output = 0x40;
constexpr UINT32 FormatFlagUcs2Format = 0x100;

// BufferSize is in output characters. Returns the characters stored without
// the terminator; 0, with nothing stored, for a refused call (null buffer or
// format, size 0 or over MaxTextLength, format over MaxTextLength).
UINTN FormatEngine(VOID *Buffer, UINTN BufferSize, UINT32 Flags, const VOID *Format, VA_LIST Arguments);

// FormatEngine with its arguments passed on unchanged.
UINTN EFIAPI FormatToBuffer(VOID *Buffer, UINTN BufferSize, UINT32 Flags, const VOID *Format, ...);

// UCS-2 format into UCS-2 output; the size is in bytes (halved, rounding down).
UINTN EFIAPI FormatUcs2ToBuffer(CHAR16 *Buffer, UINTN BufferSizeInBytes, const CHAR16 *Format, ...);

// Stores Count copies of Character (low byte, then high byte when
// CharacterSize is 2) from Position, none at or past End, and none for a Count
// of zero or less; returns the new position.
UINT8 *FillCharacters(UINT8 *Position, const UINT8 *End, INTN Count, CHAR16 Character, UINTN CharacterSize);

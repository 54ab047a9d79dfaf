// SPDX-License-Identifier: BSD-2-Clause
// Readers that turn NUL-terminated UCS-2 text into numbers, bytes, GUIDs and
// addresses. They never allocate and never read past a text's NUL.
//
// The scanners (ScanDecimal, ScanHex) are lenient: they skip blanks and
// leading zeros, stop at the first non-digit and report where they stopped.
// The structured readers (ParseHexBytes, ParseGuidText, ParseIpv4Text,
// ParseIpv6Text) are strict and write their destination only on success, so a
// caller that ignores the status finds its destination as it was.
#pragma once

#include "platform/uefi_types.h"
#include "support/text_limits.h"

// First differing character of First minus that of Second (as unsigned 16-bit
// values); 0 for equal texts. Case-sensitive.
INTN CompareText(const CHAR16 *First, const CHAR16 *Second);

// Value 0..15 of a hexadecimal digit character; callers pass only digits.
UINTN HexDigitValue(CHAR16 Character);

// Characters before the NUL, at most MaxCount; nothing at or after the
// MaxCount-th character is read. 0 for a null text.
UINT64 BoundedTextLength(const CHAR16 *Text, UINT64 MaxCount);

// Decimal number after blanks and leading zeros.
//   EFI_SUCCESS            value stored, *End (optional) at the first non-digit
//   EFI_UNSUPPORTED        overflow: value all ones, *End at the digit that overflowed
//   EFI_INVALID_PARAMETER  null Text or Value, or text over MaxTextLength; nothing written
EFI_STATUS ScanDecimal(const CHAR16 *Text, const CHAR16 **End, UINT64 *Value);

// Hexadecimal number after blanks, leading zeros and an optional x or X
// following a 0. A text that begins (after blanks) with the letter itself
// reads as 0 with *End at the start of the text. Statuses as ScanDecimal.
EFI_STATUS ScanHex(const CHAR16 *Text, const CHAR16 **End, UINT64 *Value);

// The value ScanHex reads (all ones on overflow); 0 for a null text or one
// over MaxTextLength.
UINT64 ParseHexValue(const CHAR16 *Text);

// DigitCount hexadecimal digits into DigitCount / 2 bytes in text order.
//   EFI_SUCCESS            bytes written
//   EFI_INVALID_PARAMETER  null pointer, odd DigitCount or one over MaxTextLength
//   EFI_BUFFER_TOO_SMALL   DestinationSize below DigitCount / 2
//   EFI_UNSUPPORTED        a non-digit (the NUL included) among the digits
EFI_STATUS ParseHexBytes(const CHAR16 *Text, UINTN DigitCount, UINT8 *Destination, UINTN DestinationSize);

// GUID text 8-4-4-4-12 without braces into the in-memory EFI_GUID layout.
//   EFI_SUCCESS, EFI_INVALID_PARAMETER (null pointer), EFI_UNSUPPORTED (malformed)
EFI_STATUS ParseGuidText(const CHAR16 *Text, EFI_GUID *Guid);

// Dotted IPv4 address, optional /prefix parts (each at most 32), into 4 bytes.
//   EFI_SUCCESS, EFI_UNSUPPORTED (malformed), EFI_INVALID_PARAMETER (null
//   pointer, or text over MaxTextLength)
EFI_STATUS ParseIpv4Text(const CHAR16 *Text, UINT8 *Address);

// IPv6 address with at most one '::' and an optional /prefix (at most 128)
// into 16 bytes, each group high byte first.
//   EFI_SUCCESS, EFI_UNSUPPORTED (malformed), EFI_INVALID_PARAMETER (null
//   pointer, or text over MaxTextLength from a group or prefix length on)
EFI_STATUS ParseIpv6Text(const CHAR16 *Text, UINT8 *Address);

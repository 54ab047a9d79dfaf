// SPDX-License-Identifier: BSD-2-Clause
// Text helpers shared by the host tools: UTF-8 from the command line to the
// converter's UCS-2 and back, and the hexadecimal, GUID and status forms printed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/uefi_types.h"

// The UCS-2 form of UTF-8 text; nothing for malformed UTF-8, a NUL, or a
// character beyond the 16-bit range, which UCS-2 cannot hold.
std::optional<std::u16string> Utf8ToUcs2(const std::string &Text);
std::string Ucs2ToUtf8(const std::u16string &Text);

// "02 01 0C 00": each byte as two upper-case digits, separated by blanks.
std::string HexBytes(const UINT8 *Bytes, size_t Count);

// "0x" and Width upper-case hexadecimal digits.
std::string HexNumber(uint64_t Value, unsigned Digits);

// The registry form 8-4-4-4-12, upper case.
std::string GuidText(const EFI_GUID &Guid);

// The status's text from the formatting engine's table ("Security Violation"),
// or its 16 hexadecimal digits when it has none.
std::string StatusName(EFI_STATUS Status);

// "1 capsule", "2 capsules": the count and the noun in agreement.
std::string CountOf(size_t Count, const std::string &Noun);

// Reads a little-endian number of Width bytes from any byte offset.
uint64_t ReadLittleEndian(const UINT8 *Bytes, size_t Width);

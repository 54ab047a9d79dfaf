// SPDX-License-Identifier: BSD-2-Clause
#include "tools/common/host_text.h"

#include <cstdio>

#include "support/status_text.h"

std::optional<std::u16string> Utf8ToUcs2(const std::string &Text) {
  std::u16string Result;
  for (size_t Index = 0; Index < Text.size();) {
    unsigned char Lead = static_cast<unsigned char>(Text[Index]);
    size_t Extra = 0;
    if (Lead >= 0x80) {
      // The lead byte's high bits give the length: 0xC3 announces one continuation byte, 0xE2 two.
      // A lead of 0xF0 or above needs more than 16 bits and is refused.
      if ((Lead & 0xE0) == 0xC0) {
        Extra = 1;
      } else if ((Lead & 0xF0) == 0xE0) {
        Extra = 2;
      } else {
        return std::nullopt;  // a stray continuation byte, or a character beyond 16 bits
      }
    }
    // Too few bytes left for the sequence. A two-byte lead in last place has 1 left, which is not
    // more than Extra, so the loop below never reads past the text.
    if (Text.size() - Index <= Extra) return std::nullopt;
    uint32_t Code = Extra == 0 ? Lead : Extra == 1 ? (Lead & 0x1F) : (Lead & 0x0F);
    for (size_t Next = 1; Next <= Extra; ++Next) {
      unsigned char Continuation = static_cast<unsigned char>(Text[Index + Next]);
      if ((Continuation & 0xC0) != 0x80) return std::nullopt;
      // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0xE9.
      Code = (Code << 6) | (Continuation & 0x3F);
    }
    // Overlong forms and surrogate halves are not characters; a NUL would end
    // the text early.
    if ((Extra == 1 && Code < 0x80) || (Extra == 2 && Code < 0x800) || (Code >= 0xD800 && Code <= 0xDFFF) ||
        Code == 0) {
      return std::nullopt;
    }
    Result.push_back(static_cast<char16_t>(Code));
    Index += Extra + 1;
  }
  return Result;
}

std::string Ucs2ToUtf8(const std::u16string &Text) {
  std::string Result;
  for (char16_t Character : Text) {
    uint32_t Code = Character;
    if (Code < 0x80) {
      Result.push_back(static_cast<char>(Code));
    } else if (Code < 0x800) {
      // The reverse split: 0xE9 gives C3 from its upper bits and A9 from its lower six.
      Result.push_back(static_cast<char>(0xC0 | (Code >> 6)));
      Result.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    } else {
      Result.push_back(static_cast<char>(0xE0 | (Code >> 12)));
      Result.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
      Result.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    }
  }
  return Result;
}

std::string HexBytes(const UINT8 *Bytes, size_t Count) {
  std::string Text;
  char Digits[3];
  for (size_t Index = 0; Index < Count; ++Index) {
    if (Index != 0) Text += ' ';
    snprintf(Digits, sizeof(Digits), "%02X", Bytes[Index]);
    Text += Digits;
  }
  return Text;
}

// Digits is a minimum width: 0x1C prints as 0x1C with 1 and as 0x0000001C with 8.
std::string HexNumber(uint64_t Value, unsigned Digits) {
  char Text[24];
  snprintf(Text, sizeof(Text), "0x%0*llX", static_cast<int>(Digits), static_cast<unsigned long long>(Value));
  return Text;
}

std::string GuidText(const EFI_GUID &Guid) {
  char Text[40];
  snprintf(Text, sizeof(Text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", Guid.Data1, Guid.Data2,
           Guid.Data3, Guid.Data4[0], Guid.Data4[1], Guid.Data4[2], Guid.Data4[3], Guid.Data4[4], Guid.Data4[5],
           Guid.Data4[6], Guid.Data4[7]);
  return Text;
}

uint64_t ReadLittleEndian(const UINT8 *Bytes, size_t Width) {
  uint64_t Value = 0;
  // Starts at the last, most significant byte: 34 12 gives 0x1234. Beyond a width of 8 the upper
  // bytes would be shifted out.
  for (size_t Index = Width; Index > 0; --Index) Value = (Value << 8) | Bytes[Index - 1];
  return Value;
}

std::string StatusName(EFI_STATUS Status) {
  const CHAR8 *Text = StatusText(Status);
  return Text != nullptr ? reinterpret_cast<const char *>(Text) : HexNumber(Status, 16);
}

std::string CountOf(size_t Count, const std::string &Noun) {
  return std::to_string(Count) + " " + Noun + (Count == 1 ? "" : "s");
}

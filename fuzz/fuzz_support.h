// SPDX-License-Identifier: BSD-2-Clause
// What the fuzz targets share: a check that stops the run with a message, a
// reader that takes typed values off the front of the fuzz input, and texts
// placed in exact-size heap blocks so AddressSanitizer catches any read past
// their last character.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/uefi_types.h"

#define FUZZ_CHECK(Condition)                                                             \
  do {                                                                                    \
    if (!(Condition)) {                                                                   \
      fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #Condition);   \
      abort();                                                                            \
    }                                                                                     \
  } while (0)

// Takes bytes off the front of the input; once it runs dry every value is 0.
class FuzzInput {
 public:
  FuzzInput(const uint8_t *Data, size_t Size) : Data(Data), Size(Size) {}

  UINT8 Byte() { return Size == 0 ? 0 : (--Size, *Data++); }
  UINT16 Word() { return static_cast<UINT16>(Byte() | (Byte() << 8)); }
  UINT64 Quad() {
    UINT64 Value = 0;
    for (int Index = 0; Index < 8; ++Index) Value |= static_cast<UINT64>(Byte()) << (8 * Index);
    return Value;
  }
  size_t Remaining() const { return Size; }
  const uint8_t *Rest() const { return Data; }

  // The rest of the input as characters: each byte one character, or, when
  // Wide, each byte pair one little-endian UCS-2 character.
  std::vector<CHAR16> Characters(bool Wide) {
    std::vector<CHAR16> Text;
    while (Size >= (Wide ? 2u : 1u)) Text.push_back(Wide ? Word() : Byte());
    return Text;
  }

 private:
  const uint8_t *Data;
  size_t Size;
};

// Characters in a heap block of exactly their size, with a NUL after them
// unless Terminated is false.
class ExactText {
 public:
  ExactText(const std::vector<CHAR16> &Characters, size_t Count, bool Terminated)
      : Length(Count), Block(new CHAR16[Count + (Terminated ? 1 : 0)]) {
    if (Count != 0) memcpy(Block, Characters.data(), Count * sizeof(CHAR16));
    if (Terminated) Block[Count] = 0;
  }
  ExactText(const std::vector<CHAR16> &Characters, bool Terminated = true)
      : ExactText(Characters, Characters.size(), Terminated) {}
  ~ExactText() { delete[] Block; }
  ExactText(const ExactText &) = delete;
  ExactText &operator=(const ExactText &) = delete;

  CHAR16 *Get() const { return Block; }
  size_t Size() const { return Length; }

 private:
  size_t Length;
  CHAR16 *Block;
};

inline bool IsHexDigit(CHAR16 Character) {
  return (Character >= u'0' && Character <= u'9') || (Character >= u'A' && Character <= u'F') ||
         (Character >= u'a' && Character <= u'f');
}

inline UINT8 HexValue(CHAR16 Character) {
  if (Character <= u'9') return static_cast<UINT8>(Character - u'0');
  return static_cast<UINT8>((Character | 0x20) - u'a' + 10);
}

// SPDX-License-Identifier: BSD-2-Clause
// Capsules and combined headers as bytes, for the tests of the capsule tools.
#pragma once

#include <cstdint>
#include <string>

inline std::string Uint32Bytes(uint32_t Value) {
  std::string Bytes;
  for (int Index = 0; Index < 4; ++Index) Bytes += static_cast<char>(Value >> (8 * Index));
  return Bytes;
}

// A capsule of Size bytes whose header claims Claimed (Size when 0) and
// whose GUID bytes are all Fill.
inline std::string Capsule(uint32_t Size, char Fill, uint32_t Claimed = 0) {
  std::string Bytes(16, Fill);
  Bytes += Uint32Bytes(28) + Uint32Bytes(0) + Uint32Bytes(Claimed != 0 ? Claimed : Size);
  return Bytes + std::string(Size > 28 ? Size - 28 : 0, '\xCD');
}

inline std::string CombinedHeader(uint8_t Count) {
  return std::string("LSPC") + '\x01' + static_cast<char>(Count) + std::string(10, '\0');
}

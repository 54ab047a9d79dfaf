// SPDX-License-Identifier: BSD-2-Clause
// U-Boot's variable file as bytes, laid out by hand for the tests of its
// unit (tools/common/uboot_variable_store.h) and of capsule-stage's use of it.
#pragma once

#include <cstdint>
#include <string>

#include "tests/tools/capsule_bytes.h"
#include "tools/common/uboot_variable_store.h"

namespace uboot_bytes {

inline const std::string GlobalGuid("\x61\xdf\xe4\x8b\xca\x93\xd2\x11\xaa\x0d\x00\xe0\x98\x03\x2b\x8c", 16);
inline const std::string CapsuleGuid("\x3f\x70\x1c\x71\x85\xc2\x10\x4b\xa3\xb0\x36\xec\xbd\x3c\x8b\xe2", 16);

inline std::string Uint64Bytes(uint64_t Value) { return Uint32Bytes(uint32_t(Value)) + Uint32Bytes(uint32_t(Value >> 32)); }

// One entry: the head, the name in UTF-16 with its NUL, the data and the
// zero bytes up to a multiple of 8.
inline std::string Entry(const std::string &Vendor, const std::u16string &Name, uint32_t Attributes,
                         const std::string &Data, uint64_t Time = 0) {
  std::string Bytes = Uint32Bytes(uint32_t(Data.size())) + Uint32Bytes(Attributes) + Uint64Bytes(Time) + Vendor;
  for (char16_t Character : Name + u'\0') Bytes += {char(Character & 0xFF), char(Character >> 8)};
  Bytes += Data;
  return Bytes + std::string((8 - Bytes.size() % 8) % 8, '\0');
}

// Bytes with the header's CRC made to fit the bytes after the header.
inline std::string WithCrc(std::string Bytes) {
  const UINT8 *Entries = reinterpret_cast<const UINT8 *>(Bytes.data()) + 24;
  return Bytes.replace(20, 4, Uint32Bytes(UbootStoreCrc32(Entries, Bytes.size() - 24)));
}

// The header over Entries: the bytes in use and the CRC of the entries.
inline std::string StoreBytes(const std::string &Entries) {
  return WithCrc(std::string(8, '\0') + "UbEfiVa\x01" + Uint32Bytes(uint32_t(24 + Entries.size())) +
                 std::string(4, '\0') + Entries);
}

inline std::vector<UINT8> AsVector(const std::string &Bytes) { return std::vector<UINT8>(Bytes.begin(), Bytes.end()); }
inline std::string AsString(const std::vector<UINT8> &Bytes) { return std::string(Bytes.begin(), Bytes.end()); }

}  // namespace uboot_bytes

// SPDX-License-Identifier: BSD-2-Clause
// The file in which U-Boot keeps every non-volatile UEFI variable,
// \ubootefi.var on the EFI system partition, as U-Boot 2023.01 writes it and
// loads it at start-up (little-endian):
//    0  UINT64 zero             8  "UbEfiVa" and the byte 1
//   16  UINT32 bytes in use    20  UINT32 CRC-32 of bytes 24 up to the bytes in use
//   24  entries, each on a multiple of 8: UINT32 data size, UINT32 attributes,
//       UINT64 time, the vendor GUID, the UTF-16 name with its NUL, the data,
//       and zero bytes up to the next multiple of 8.
// The file is read only when all of it is exactly that, so that writing it
// back changes nothing but the variables changed: every other entry keeps
// its bytes and its place.
#pragma once

#include <string>
#include <vector>

#include "platform/uefi_types.h"

// What the file's entries may hold: non-volatile variables, with the
// attributes a variable keeps (non-volatile, boot-service and runtime
// access, hardware error record, the two authenticated writes; not the
// append-write of a SetVariable call) and U-Boot's own read-only mark.
constexpr UINT32 UbootNonVolatile = 0x1;
constexpr UINT32 UbootKnownAttributes = 0x3F | 0x80000000u;

// U-Boot 2023.01 for QEMU holds every variable, the volatile ones it makes
// at start-up too, in one buffer of 16 KiB. A file of 16,384 bytes loads,
// but then U-Boot fails to start UEFI at all (EFI_OUT_OF_RESOURCES); with
// only its own volatile variables the largest file that still boots is
// 15,696 bytes. A change may grow the store up to this limit, which leaves
// 2 KiB for them and for those a driver sets.
constexpr size_t UbootStoreLimit = 16384 - 2048;

struct UbootVariable {
  EFI_GUID Vendor;
  std::u16string Name;  // without its NUL
  UINT32 Attributes;
  UINT64 Time;  // set for time-based authenticated variables, else zero
  std::vector<UINT8> Data;
};

class UbootVariableStore {
 public:
  // A store without variables; Read replaces what it holds.
  UbootVariableStore() = default;

  // Reads the file's bytes: empty when they are a store as above (with at
  // most one entry of a vendor and name), else what is not, with its offset.
  // A store that does not read is left empty.
  std::string Read(const std::vector<UINT8> &Bytes);

  // The variable, or null.
  const UbootVariable *Find(const EFI_GUID &Vendor, const std::u16string &Name) const;

  // Sets a variable as SetVariable would: an existing one keeps its place
  // and its attributes, which must be the same; a new one is added last. Only
  // non-volatile variables belong in the file, and the store grows no larger
  // than UbootStoreLimit. Empty, or why it is refused (nothing changed).
  std::string Set(const EFI_GUID &Vendor, const std::u16string &Name, UINT32 Attributes,
                  const std::vector<UINT8> &Data);

  // Deletes the variable; false when there is none.
  bool Delete(const EFI_GUID &Vendor, const std::u16string &Name);

  // The file's bytes: the header with the bytes in use and their CRC, then
  // every entry in order.
  std::vector<UINT8> Bytes() const;
  size_t Size() const;  // of those bytes

  const std::vector<UbootVariable> &Variables() const { return Entries; }

 private:
  std::vector<UbootVariable> Entries;
};

// The CRC-32 of ISO-HDLC (zlib's), which the header holds.
UINT32 UbootStoreCrc32(const UINT8 *Bytes, size_t Size);

// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/power_cut_consumer/firmware_config.h"

#include "uboot_rig/power_cut_consumer/firmware_config_device.h"

#pragma GCC poison std

namespace {

// Finds an item by name by walking the device's directory as one forward stream of bytes, then
// selects the matching item and copies its content out. Every read moves the stream on by one, so
// the fields have to be read in exactly their stored order.
constexpr UINT16 SignatureItem = 0x0000;
constexpr UINT16 DirectoryItem = 0x0019;
constexpr UINTN ItemNameSize = 56;

// The device's numbers are big-endian.
UINT32 ReadBigEndian(UINTN Bytes) {
  // The first byte ends up highest: 00 00 01 2C gives 0x12C, or 300.
  UINT32 Value = 0;
  for (UINTN Index = 0; Index < Bytes; ++Index) Value = Value << 8 | ReadConfigByte();
  return Value;
}

bool SameName(const CHAR8 *Name, const CHAR8 (&Entry)[ItemNameSize]) {
  for (UINTN Index = 0; Index < ItemNameSize; ++Index) {
    if (Name[Index] != Entry[Index]) return false;
    if (Name[Index] == 0) return true;
  }
  return false;
}

}  // namespace

EFI_STATUS ReadFirmwareConfigItem(const CHAR8 *Name, CHAR8 *Buffer, UINTN Capacity, UINTN *Size) {
  SelectConfigItem(SignatureItem);
  if (ReadConfigByte() != 'Q' || ReadConfigByte() != 'E' || ReadConfigByte() != 'M' || ReadConfigByte() != 'U') return EFI_NOT_FOUND;
  SelectConfigItem(DirectoryItem);
  UINT32 Count = ReadBigEndian(4);
  // Each entry: size (4 bytes), item (2), reserved (2), name (56), all read in turn.
  for (UINT32 Entry = 0; Entry < Count; ++Entry) {
    UINT32 ItemSize = ReadBigEndian(4);
    UINT16 Item = static_cast<UINT16>(ReadBigEndian(2));
    // Read only to move the stream on to the name.
    ReadBigEndian(2);
    CHAR8 EntryName[ItemNameSize];
    for (CHAR8 &Character : EntryName) Character = static_cast<CHAR8>(ReadConfigByte());
    if (!SameName(Name, EntryName)) continue;
    // Checked before the first byte is copied, so Buffer and *Size stay untouched.
    if (ItemSize > Capacity) return EFI_BUFFER_TOO_SMALL;
    // This leaves the directory stream, so the walk cannot resume afterwards.
    SelectConfigItem(Item);
    for (UINT32 Index = 0; Index < ItemSize; ++Index) Buffer[Index] = static_cast<CHAR8>(ReadConfigByte());
    *Size = ItemSize;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/power_cut_consumer/firmware_config_device.h"

#pragma GCC poison std

namespace {

// U-Boot maps the device as device memory. Its data register gives the
// item's bytes in order, one for each byte read; its selector is a 16-bit
// big-endian register.
constexpr UINT64 DeviceBase = 0x09020000;
constexpr UINT64 DataRegister = DeviceBase + 0x0;
constexpr UINT64 SelectorRegister = DeviceBase + 0x8;

}  // namespace

VOID SelectConfigItem(UINT16 Item) {
  *reinterpret_cast<volatile UINT16 *>(SelectorRegister) = static_cast<UINT16>(Item << 8 | Item >> 8);
}

UINT8 ReadConfigByte() { return *reinterpret_cast<volatile UINT8 *>(DataRegister); }

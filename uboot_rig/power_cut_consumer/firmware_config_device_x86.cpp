// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/power_cut_consumer/firmware_config_device.h"

#pragma GCC poison std

namespace {

// Drives the device through port I/O: a 16-bit write selects the item, then each byte read from
// the data port fetches its content.
constexpr UINT16 SelectorPort = 0x510;
constexpr UINT16 DataPort = 0x511;

}  // namespace

VOID SelectConfigItem(UINT16 Item) { asm volatile("outw %0, %1" : : "a"(Item), "Nd"(SelectorPort)); }

UINT8 ReadConfigByte() {
  UINT8 Value;
  asm volatile("inb %1, %0" : "=a"(Value) : "Nd"(DataPort));
  return Value;
}

// SPDX-License-Identifier: BSD-2-Clause
// The two registers of QEMU's firmware configuration device that the
// directory reader uses, one unit per processor: I/O ports 0x510 and 0x511 on
// the PC (firmware_config_device_x86.cpp), memory-mapped at 0x09020000 on the
// virt machine (firmware_config_device_aarch64.cpp).
#pragma once

#include "platform/uefi_types.h"

// Selects item Item; reading starts at its first byte.
VOID SelectConfigItem(UINT16 Item);

// The selected item's next byte.
UINT8 ReadConfigByte();

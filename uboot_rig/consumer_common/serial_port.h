// SPDX-License-Identifier: BSD-2-Clause
// Direct access to the machine's serial port and reset, for the time after
// ExitBootServices when the firmware console is gone. U-Boot has already
// programmed the port's line settings. One unit per processor: the PC's first
// serial port and reset control register on x86-64 (serial_port_x86.cpp),
// the PL011 UART and PSCI of QEMU's virt machine on AArch64
// (serial_port_aarch64.cpp).
#pragma once

#include "platform/uefi_types.h"

// Sends one byte once the transmitter has room for it.
VOID WriteSerialByte(UINT8 Byte);

// Resets the machine without the firmware's ResetSystem, for when that has
// not happened.
VOID ResetDirectly();

// Direct access to the PC's first serial port and reset control, for the
// time after ExitBootServices when the firmware console is gone. U-Boot has
// already programmed the port's line settings.
#pragma once

#include "platform/uefi_types.h"

// Sends one byte once the transmitter holding register is empty.
VOID WriteSerialByte(UINT8 Byte);

// Resets through the chipset's reset control register (I/O port 0xCF9), for
// when the firmware's own reset has not happened.
VOID ResetThroughChipset();

// SPDX-License-Identifier: BSD-2-Clause
// Text output of the test consumer: on the firmware console, which U-Boot
// copies to the serial line, until boot services end; then straight on the
// serial port.
#pragma once

#include "platform/uefi_services.h"

VOID AttachConsole(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut);
// From now on every line goes to the serial port directly.
VOID SwitchToSerialPort();

VOID PrintText(const CHAR16 *Text);
VOID PrintAscii(const CHAR8 *Text);
VOID PrintDecimal(UINT64 Value);
VOID PrintHex(UINT64 Value);  // 0x followed by upper-case digits
// Bytes as two hex digits each, separated by blanks, 16 to a line, every line
// led by Lead.
VOID PrintHexBytes(const CHAR16 *Lead, const UINT8 *Bytes, UINTN Size);
VOID EndLine();

// Text output of the test consumer on the firmware console, which U-Boot
// copies to the serial line.
#pragma once

#include "platform/uefi_services.h"

VOID AttachConsole(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut);

VOID PrintText(const CHAR16 *Text);
VOID PrintDecimal(UINT64 Value);
VOID PrintHex(UINT64 Value);  // 0x followed by upper-case digits
VOID EndLine();

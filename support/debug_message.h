// SPDX-License-Identifier: BSD-2-Clause
// Debug output. As shipped every message is discarded; a driver built with
// DEBUG_TO_CONSOLE prints them on the firmware console while boot services
// last.
#pragma once

#include "platform/uefi_protocols.h"

constexpr UINT32 DebugLevelError = 0x80000000;

// The driver's one message: an address and the number of bytes there.
inline constexpr CHAR8 DumpMessageFormat[] = "Dump Address = 0x%x  Size = 0x%x\n";

// The longest message printed, in characters; the rest is cut off.
constexpr UINTN DebugMessageLength = 160;

VOID EFIAPI EmitDebugMessage(UINT32 Level, const CHAR8 *Format, ...);

// Where messages go from now on: a console's OutputString (each line ended
// by CR LF, as the formatter ends them), or nowhere for null. The console belongs to boot services, so
// it is dropped when they end.
VOID SetDebugConsole(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Console);

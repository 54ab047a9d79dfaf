// Debug output. The shipped configuration discards every message.
#pragma once

#include "platform/uefi_types.h"

constexpr UINT32 DebugLevelError = 0x80000000;

// The driver's one message: an address and the number of bytes there.
inline constexpr CHAR8 DumpMessageFormat[] = "Dump Address = 0x%x  Size = 0x%x\n";

VOID EFIAPI EmitDebugMessage(UINT32 Level, const CHAR8 *Format, ...);

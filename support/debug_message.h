// Debug output. The shipped configuration discards every message.
#pragma once

#include "platform/uefi_types.h"

constexpr UINT32 DebugLevelError = 0x80000000;

VOID EFIAPI EmitDebugMessage(UINT32 Level, const CHAR8 *Format, ...);

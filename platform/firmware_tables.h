// SPDX-License-Identifier: BSD-2-Clause
// Driver-wide references to the firmware's tables, filled once at start-up.
#pragma once

#include "platform/uefi_services.h"

extern EFI_SYSTEM_TABLE *gSystemTable;
extern EFI_BOOT_SERVICES *gBootServices;
extern EFI_RUNTIME_SERVICES *gRuntimeServices;
extern EFI_DXE_SERVICES *gDxeServices;  // null when the configuration table has none

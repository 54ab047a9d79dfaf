// SPDX-License-Identifier: BSD-2-Clause
#include "platform/firmware_tables.h"

EFI_SYSTEM_TABLE *gSystemTable;
EFI_BOOT_SERVICES *gBootServices;
EFI_RUNTIME_SERVICES *gRuntimeServices;
EFI_DXE_SERVICES *gDxeServices;

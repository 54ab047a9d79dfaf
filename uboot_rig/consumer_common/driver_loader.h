// SPDX-License-Identifier: BSD-2-Clause
// Loads and starts a driver image that lies beside the consumer on its own
// volume, the way a platform would start a driver it carries.
#pragma once

#include "platform/uefi_services.h"

// Reads FileName from the root of the consumer's volume, then LoadImage and
// StartImage it. Returns EFI_SUCCESS, the status of the first file or image
// service that fails, or the driver entry point's status.
EFI_STATUS LoadDriverFromOwnVolume(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable, const CHAR16 *FileName);

// SPDX-License-Identifier: BSD-2-Clause
// The platform protocol whose presence lets the service be enabled.
#pragma once

#include "platform/uefi_services.h"

// Installs it on a new handle. Returns InstallProtocolInterface's status.
EFI_STATUS InstallPlatformEnabler(EFI_BOOT_SERVICES *Boot);

// Takes it away again before the image that holds its interface returns to
// the firmware, which unloads it. EFI_NOT_READY when it is not installed.
EFI_STATUS UninstallPlatformEnabler(EFI_BOOT_SERVICES *Boot);

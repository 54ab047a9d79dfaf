// SPDX-License-Identifier: BSD-2-Clause
// The platform protocol whose presence lets the service be enabled.
#pragma once

#include "platform/uefi_services.h"

// Installs it on a new handle. Returns InstallProtocolInterface's status.
EFI_STATUS InstallPlatformEnabler(EFI_BOOT_SERVICES *Boot);

// SPDX-License-Identifier: BSD-2-Clause
// Bringing the storage devices up before the first volume search.
#pragma once

#include "platform/uefi_services.h"
#include "service/build_settings.h"

// Connects every controller recursively while the DXE dispatcher finds new
// drivers, or, when Rows (the driver passes ConnectList) has rows, only the
// listed devices; then waits one second for them to settle. Reports nothing:
// failures only shorten the work.
VOID BringUpDevices(const ConnectListRow *Rows);

// Connects each row's device up to the row with a null text, passing over
// rows that do not convert and VGA-compatible display devices.
VOID ConnectListedPaths(const ConnectListRow *Rows);

// Connects every PCI root bridge toward RemainingPath.
//   EFI_INVALID_PARAMETER  null RemainingPath
//   EFI_NOT_FOUND          no PCI root bridge
//   other                  the status of the last ConnectController
EFI_STATUS ConnectRootBridgePaths(EFI_DEVICE_PATH_PROTOCOL *RemainingPath);

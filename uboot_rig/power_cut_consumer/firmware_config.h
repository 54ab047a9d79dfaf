// SPDX-License-Identifier: BSD-2-Clause
// QEMU's firmware configuration device, through which the host hands each
// boot its plan without touching the disks the cuts leave behind.
#pragma once

#include "platform/uefi_types.h"

// Reads the named item (-fw_cfg name=NAME,...) into Buffer. EFI_SUCCESS
// with *Size set, EFI_NOT_FOUND when there is no device or no such item,
// EFI_BUFFER_TOO_SMALL when it holds more than Capacity bytes.
EFI_STATUS ReadFirmwareConfigItem(const CHAR8 *Name, CHAR8 *Buffer, UINTN Capacity, UINTN *Size);

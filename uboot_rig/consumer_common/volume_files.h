// SPDX-License-Identifier: BSD-2-Clause
// Reading whole files from the volume the consumer was booted from.
#pragma once

#include "platform/uefi_services.h"

// The file system of the volume the image was loaded from.
EFI_STATUS FindOwnVolume(EFI_HANDLE ImageHandle, EFI_BOOT_SERVICES *Boot, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL **Volume);

// Reads FileName from the root of the consumer's volume into a new pool
// buffer that the caller frees. Returns EFI_SUCCESS, EFI_END_OF_FILE for a
// short read, or the status of the first file or pool service that fails.
EFI_STATUS ReadOwnVolumeFile(EFI_HANDLE ImageHandle, EFI_BOOT_SERVICES *Boot, const CHAR16 *FileName,
                             VOID **Buffer, UINTN *Size);

// Prints one INFO line per file-system volume, in the firmware's handle order,
// telling whether FileName opens on it for reading. (U-Boot reports neither
// a label nor read-only media in the volume information.) Returns EFI_SUCCESS
// or the status of LocateHandleBuffer.
EFI_STATUS PrintVolumes(EFI_BOOT_SERVICES *Boot, const CHAR16 *FileName);

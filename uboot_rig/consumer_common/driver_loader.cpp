// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/consumer_common/driver_loader.h"

#include "uboot_rig/consumer_common/volume_files.h"

#pragma GCC poison std

EFI_STATUS LoadDriverFromOwnVolume(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable, const CHAR16 *FileName) {
  EFI_BOOT_SERVICES *Boot = SystemTable->BootServices;
  VOID *Buffer = nullptr;
  UINTN Size = 0;
  EFI_STATUS Status = ReadOwnVolumeFile(ImageHandle, Boot, FileName, &Buffer, &Size);
  if (EFI_ERROR(Status)) return Status;

  EFI_HANDLE Driver = nullptr;
  Status = Boot->LoadImage(FALSE, ImageHandle, nullptr, Buffer, Size, &Driver);
  Boot->FreePool(Buffer);  // LoadImage has copied the image
  if (EFI_ERROR(Status)) return Status;
  return Boot->StartImage(Driver, nullptr, nullptr);
}

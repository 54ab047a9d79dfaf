// SPDX-License-Identifier: BSD-2-Clause
// Choosing the volume that holds (or will hold) the capsule file.
#pragma once

#include "platform/uefi_services.h"

// What the search probes each volume for.
enum class VolumeSearch : UINT8 {
  StoredFile,  // the name in NameBuffer opens for reading (RequestLocateStored)
  NewFile,     // a file named "\BIOS_hhmmss.cap" from the current time is
               // created, and the name is left in NameBuffer (RequestPrepareNew)
};

// Finds the first file-system volume, in handle order, whose device path is
// valid and begins with the filter path (when FilterText is not null) and on
// which the capsule file opens as Search says. The filter is applied before
// probing, so rejected volumes are not written to.
//   EFI_SUCCESS            *Volume set
//   EFI_INVALID_PARAMETER  FilterText does not convert
//   EFI_NOT_FOUND          no volume qualifies
EFI_STATUS SelectVolume(VolumeSearch Search, const CHAR16 *FilterText, CHAR16 *NameBuffer,
                        EFI_SIMPLE_FILE_SYSTEM_PROTOCOL **Volume);

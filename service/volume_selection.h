// Choosing the volume that holds (or will hold) the capsule file.
#pragma once

#include "platform/uefi_services.h"

// Finds the first file-system volume, in handle order, whose device path is
// valid and begins with the filter path (when FilterText is not null) and on
// which the capsule file opens: for RequestLocateStored the name in
// NameBuffer opens for reading; for RequestPrepareNew a file named
// "\BIOS_hhmmss.cap" from the current time is created (the name is left in
// NameBuffer). The filter is applied before probing, so rejected volumes
// are not written to.
//   EFI_SUCCESS            *Volume set
//   EFI_INVALID_PARAMETER  FilterText does not convert
//   EFI_NOT_FOUND          no volume qualifies
EFI_STATUS SelectVolume(INT64 Code, const CHAR16 *FilterText, CHAR16 *NameBuffer,
                        EFI_SIMPLE_FILE_SYSTEM_PROTOCOL **Volume);

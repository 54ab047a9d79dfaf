// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/consumer_common/status_names.h"

#include "uboot_rig/consumer_common/console.h"

#pragma GCC poison std

namespace {

struct StatusName {
  EFI_STATUS Status;
  const CHAR16 *Name;
};

constexpr StatusName StatusNames[] = {
    {EFI_SUCCESS, u"EFI_SUCCESS"},
    {EFI_WARN_DELETE_FAILURE, u"EFI_WARN_DELETE_FAILURE"},
    {EFI_INVALID_PARAMETER, u"EFI_INVALID_PARAMETER"},
    {EFI_UNSUPPORTED, u"EFI_UNSUPPORTED"},
    {EFI_BAD_BUFFER_SIZE, u"EFI_BAD_BUFFER_SIZE"},
    {EFI_BUFFER_TOO_SMALL, u"EFI_BUFFER_TOO_SMALL"},
    {EFI_NOT_READY, u"EFI_NOT_READY"},
    {EFI_DEVICE_ERROR, u"EFI_DEVICE_ERROR"},
    {EFI_WRITE_PROTECTED, u"EFI_WRITE_PROTECTED"},
    {EFI_OUT_OF_RESOURCES, u"EFI_OUT_OF_RESOURCES"},
    {EFI_VOLUME_CORRUPTED, u"EFI_VOLUME_CORRUPTED"},
    {EFI_VOLUME_FULL, u"EFI_VOLUME_FULL"},
    {EFI_NOT_FOUND, u"EFI_NOT_FOUND"},
    {EFI_ACCESS_DENIED, u"EFI_ACCESS_DENIED"},
    {EFI_LOAD_ERROR, u"EFI_LOAD_ERROR"},
    {EFI_INCOMPATIBLE_VERSION, u"EFI_INCOMPATIBLE_VERSION"},
    {EFI_COMPROMISED_DATA, u"EFI_COMPROMISED_DATA"},
    {EFI_NOT_STARTED, u"EFI_NOT_STARTED"},
    {EFI_END_OF_FILE, u"EFI_END_OF_FILE"},
};

}  // namespace

VOID PrintStatus(EFI_STATUS Status) {
  for (const StatusName &Row : StatusNames) {
    if (Row.Status == Status) {
      PrintText(Row.Name);
      return;
    }
  }
  PrintHex(Status);
}

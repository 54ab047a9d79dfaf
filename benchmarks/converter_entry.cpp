// SPDX-License-Identifier: BSD-2-Clause
// The one visible function of a converter built as a library of its own
// (CONVERTER_ENTRY names it), so that two builds of the converter from
// different sources can be timed in one process. Everything else in the
// library is hidden, its own pool binding included: the entry binds that to
// the caller's boot services on each call. CONVERTER_HEADER names the
// converter's header, whose name differs between the two trees.
#include CONVERTER_HEADER
#include "platform/firmware_tables.h"

extern "C" __attribute__((visibility("default"))) EFI_STATUS CONVERTER_ENTRY(EFI_BOOT_SERVICES *BootServices,
                                                                             const CHAR16 *Text,
                                                                             EFI_DEVICE_PATH_PROTOCOL **Path) {
  gBootServices = BootServices;
  return ConvertTextToDevicePath(Text, Path);
}

// SPDX-License-Identifier: BSD-2-Clause
// The driver's housekeeping events: they keep the runtime-services and
// status-code references valid across the switch to virtual addressing and
// note when boot services end.
#pragma once

#include "platform/uefi_services.h"

// Creates the four housekeeping events at TPL_NOTIFY, in this order: the
// runtime-services address event and the exit-boot-services event (both by
// event type), then the status-code address event and the exit-boot-services
// group event (both by event group). Returns the status of the
// exit-boot-services group event, the one that marks the end of boot
// services: without it the service would outlive them. The other three may
// fail unreported.
EFI_STATUS CreateHousekeepingEvents();

// Closes those that were created: the two group events, then the two others.
VOID CloseHousekeepingEvents();

// TRUE once the exit-boot-services group has been signalled.
BOOLEAN BootServicesEnded();

// ConvertPointer as it was before the switch: notifications run in physical
// mode, after another notification may already have converted the
// driver-wide runtime-services reference.
EFI_STATUS ConvertAddress(VOID **Address);

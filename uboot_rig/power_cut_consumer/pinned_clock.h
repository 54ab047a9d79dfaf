// SPDX-License-Identifier: BSD-2-Clause
// The time of day the driver reads, pinned by the story, so that a file name
// repeats, or does not, as the story wants.
#pragma once

#include "uboot_rig/power_cut_consumer/cut_stories.h"
#include "platform/uefi_services.h"

// From now on GetTime of the runtime services reports the firmware's date
// with Time as the hour, minute and second.
VOID PinTimeOfDay(EFI_RUNTIME_SERVICES *Runtime, TimeOfDay Time);

// SPDX-License-Identifier: BSD-2-Clause
// Time that a step spends in the firmware's own services: its file protocol,
// its variable services, its pool and Stall. U-Boot's block reads and writes finish on
// host threads while the guest polls for them, so even under instruction
// counting their virtual time follows the host's load; what a step does
// besides, timed apart from them, does not.
#pragma once

#include "uboot_rig/cost_probe/virtual_clock.h"
#include "platform/uefi_services.h"

struct FirmwareCallTicks {
  UINT64 Files;      // OpenVolume of the timed volume and every call of a handle opened through it
  UINT64 Variables;  // GetVariable and SetVariable
  UINT64 Pool;       // AllocatePool and FreePool
  UINT64 Stall;
};

// From now on the services above add the ticks they take to their counts.
// The boot and runtime services tables and the volume's OpenVolume point to
// timing stand-ins until StopFirmwareCallTimer; file handles are timed by
// replacing their members in place, so they stay timed once opened.
VOID StartFirmwareCallTimer(EFI_SYSTEM_TABLE *SystemTable, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Volume);

// Gives the services back to the firmware; returns the counts since the start.
FirmwareCallTicks StopFirmwareCallTimer();

// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/power_cut_consumer/pinned_clock.h"

#pragma GCC poison std

namespace {

// Swaps the runtime services' GetTime for a wrapper that calls the firmware's own and, on success,
// overwrites the time of day.
EFI_GET_TIME FirmwareGetTime;
TimeOfDay Pinned;

EFI_STATUS EFIAPI PinnedGetTime(EFI_TIME *Time, EFI_TIME_CAPABILITIES *Capabilities) {
  EFI_STATUS Status = FirmwareGetTime(Time, Capabilities);
  if (!EFI_ERROR(Status)) {
    Time->Hour = Pinned.Hour;
    Time->Minute = Pinned.Minute;
    Time->Second = Pinned.Second;
  }
  return Status;
}

}  // namespace

VOID PinTimeOfDay(EFI_RUNTIME_SERVICES *Runtime, TimeOfDay Time) {
  Pinned = Time;
  // Repinning changes only Pinned; saving GetTime again would make the wrapper call itself
  // endlessly.
  if (Runtime->GetTime == PinnedGetTime) return;
  FirmwareGetTime = Runtime->GetTime;
  Runtime->GetTime = PinnedGetTime;
}

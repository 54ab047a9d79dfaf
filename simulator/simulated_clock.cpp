// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/simulated_clock.h"

#include "simulator/firmware_simulator.h"

// Answers GetTime from a stored time that stands still until the test sets it again, unless the
// fault plan gives an error first.
SimulatedClock *SimulatedClock::Active() { return &FirmwareSimulator::Active()->Clock(); }

void SimulatedClock::SetTimeOfDay(UINT8 Hour, UINT8 Minute, UINT8 Second) {
  Now.Hour = Hour;
  Now.Minute = Minute;
  Now.Second = Second;
}

void SimulatedClock::Clear() {
  Now = StartTime;
  GetTimePlan = FaultPlan();
}

EFI_STATUS SimulatedClock::GetTime(EFI_TIME *Time, EFI_TIME_CAPABILITIES *Capabilities) {
  if (Time == nullptr) return EFI_INVALID_PARAMETER;
  // A null Time returns before this, so it takes no step of the plan.
  EFI_STATUS Fault = GetTimePlan.Next();
  if (Fault != EFI_SUCCESS) return Fault;
  *Time = Now;
  if (Capabilities != nullptr) *Capabilities = {1, 50000000, FALSE};
  return EFI_SUCCESS;
}

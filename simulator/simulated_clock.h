// SPDX-License-Identifier: BSD-2-Clause
// The real-time clock: a time the test sets, read by GetTime.
#pragma once

#include "platform/uefi_services.h"
#include "simulator/fault_plan.h"

class SimulatedClock {
 public:
  static constexpr EFI_TIME StartTime = {2026, 1, 1, 12, 0, 0, 0, 0, 0, 0, 0};

  static SimulatedClock *Active();

  // Test side.
  void Set(const EFI_TIME &Time) { Now = Time; }
  void SetTimeOfDay(UINT8 Hour, UINT8 Minute, UINT8 Second);
  FaultPlan &GetTimeFaults() { return GetTimePlan; }
  void Clear();

  // Runtime service. A failing read leaves Time untouched.
  EFI_STATUS GetTime(EFI_TIME *Time, EFI_TIME_CAPABILITIES *Capabilities);

 private:
  EFI_TIME Now = StartTime;
  FaultPlan GetTimePlan;
};

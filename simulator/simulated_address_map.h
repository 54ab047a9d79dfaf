// SPDX-License-Identifier: BSD-2-Clause
// ConvertPointer for the switch to virtual addressing: while the simulator
// signals the virtual-address change, each conversion adds the offset the
// test chose and is logged, so a test sees exactly which pointers were
// converted and in which order. A conversion at any other time is a fault.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/uefi_types.h"

class SimulatedAddressMap {
 public:
  struct Conversion {
    VOID **Slot;   // the address the driver passed
    VOID *Before;  // what the slot held before
  };

  static SimulatedAddressMap *Active();

  // Test side.
  void Begin(UINTN VirtualOffset);
  void End() { Switching = false; }
  const std::vector<Conversion> &Conversions() const { return Log; }
  // Called before each conversion, for tests that check the driver's state
  // at that moment.
  void Watch(std::function<void(VOID **Slot)> Observer) { Watcher = std::move(Observer); }
  // Conversions outside the address change, one line each.
  const std::vector<std::string> &Faults() const { return FaultLog; }
  void Clear();

  // Runtime service.
  EFI_STATUS ConvertPointer(UINTN DebugDisposition, VOID **Address);

 private:
  bool Switching = false;
  UINTN Offset = 0;
  std::vector<Conversion> Log;
  std::vector<std::string> FaultLog;
  std::function<void(VOID **)> Watcher;
};

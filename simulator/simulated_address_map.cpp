// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/simulated_address_map.h"

#include <cstdio>

#include "platform/uefi_services.h"
#include "simulator/firmware_simulator.h"

// Converts pointers by adding one offset, but only between Begin and End; outside that window a
// slot is refused and leaves a fault line. Clear drops the logs, the offset and the watcher
// together.
SimulatedAddressMap *SimulatedAddressMap::Active() { return &FirmwareSimulator::Active()->AddressMap(); }

void SimulatedAddressMap::Begin(UINTN VirtualOffset) {
  Offset = VirtualOffset;
  Switching = true;
}

void SimulatedAddressMap::Clear() {
  Switching = false;
  Offset = 0;
  Log.clear();
  FaultLog.clear();
  Watcher = nullptr;
}

EFI_STATUS SimulatedAddressMap::ConvertPointer(UINTN DebugDisposition, VOID **Address) {
  if (Address == nullptr) return EFI_INVALID_PARAMETER;
  if (!Switching) {
    char Line[96];
    snprintf(Line, sizeof(Line), "conversion of %p outside the address change", static_cast<VOID *>(Address));
    FaultLog.push_back(Line);
    return EFI_UNSUPPORTED;
  }
  if (Watcher) Watcher(Address);
  // Logged before the null check, so refused null slots are listed too. With Offset 0x1000, a slot
  // holding 0x5000 is logged as 0x5000 and becomes 0x6000.
  Log.push_back({Address, *Address});
  if (*Address == nullptr) return (DebugDisposition & EFI_OPTIONAL_PTR) != 0 ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
  *Address = reinterpret_cast<VOID *>(reinterpret_cast<UINTN>(*Address) + Offset);
  return EFI_SUCCESS;
}

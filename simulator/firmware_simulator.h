// A firmware for the host tests: real service tables whose entries bounce into
// this object, so the driver runs against the same pointers it calls in
// firmware. One simulator is active at a time; while it lives the driver-wide
// table references point at it.
#pragma once

#include "platform/uefi_services.h"
#include "simulator/simulated_pool.h"

class FirmwareSimulator {
 public:
  FirmwareSimulator();
  ~FirmwareSimulator();
  FirmwareSimulator(const FirmwareSimulator &) = delete;
  FirmwareSimulator &operator=(const FirmwareSimulator &) = delete;

  static FirmwareSimulator *Active();

  EFI_SYSTEM_TABLE *SystemTable() { return &System; }
  EFI_BOOT_SERVICES *BootServices() { return &Boot; }
  EFI_RUNTIME_SERVICES *RuntimeServices() { return &Runtime; }
  SimulatedPool &Pool() { return PoolState; }

  // Boot services.
  EFI_STATUS AllocatePool(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer);
  EFI_STATUS FreePool(VOID *Buffer);

 private:
  EFI_SYSTEM_TABLE System{};
  EFI_BOOT_SERVICES Boot{};
  EFI_RUNTIME_SERVICES Runtime{};
  SimulatedPool PoolState;
};

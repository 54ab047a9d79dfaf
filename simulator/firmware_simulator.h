// SPDX-License-Identifier: BSD-2-Clause
// A firmware for the host tests: real service tables whose entries bounce into
// this object's parts, so the driver runs against the same pointers it calls
// in firmware. One simulator is active at a time; while it lives the
// driver-wide table references point at it.
//
// The parts, each in a file of its own: the pool, the handle database, events,
// the address map behind ConvertPointer, variables, the clock, volumes with
// their files, PCI, the connection services, the call records and power
// loss.
#pragma once

#include <string>
#include <vector>

#include "platform/uefi_services.h"
#include "simulator/call_records.h"
#include "simulator/handle_database.h"
#include "simulator/power_loss.h"
#include "simulator/simulated_address_map.h"
#include "simulator/simulated_clock.h"
#include "simulator/simulated_connections.h"
#include "simulator/simulated_events.h"
#include "simulator/simulated_pci.h"
#include "simulator/simulated_pool.h"
#include "simulator/simulated_variables.h"
#include "simulator/simulated_volumes.h"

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
  EFI_DXE_SERVICES *DxeServices() { return &Dxe; }

  SimulatedPool &Pool() { return PoolState; }
  HandleDatabase &Handles() { return HandleState; }
  SimulatedEvents &Events() { return EventState; }
  SimulatedAddressMap &AddressMap() { return AddressState; }
  SimulatedVariables &Variables() { return VariableState; }
  SimulatedClock &Clock() { return ClockState; }
  SimulatedVolumes &Volumes() { return VolumeState; }
  SimulatedPci &Pci() { return PciState; }
  SimulatedConnections &Connections() { return ConnectionState; }
  CallRecords &Calls() { return CallState; }
  PowerLoss &Power() { return PowerState; }

  // The configuration table holds an unrelated entry and then, unless
  // switched off, the DXE services table.
  void SetDxeServicesPresent(bool Present);

  // Clears the driver-wide table references, which the simulator otherwise
  // points at itself, so that a start-up must set them from the system table
  // it is given.
  void ClearDriverTables();

  // Runs what the firmware runs when the OS loader calls ExitBootServices:
  // the notifications of that event group.
  void SignalExitBootServices();
  // Runs the notifications of the virtual-address change; ConvertPointer adds
  // VirtualOffset to each pointer while they run.
  void SignalVirtualAddressChange(UINTN VirtualOffset);

  // A platform reset: the non-volatile variables and the volumes (their
  // files and settings) stay, and the volumes are installed again on new
  // handles; all else starts over: other handles, events, pool, address
  // map, clock, call records, scripts, armed faults and open file handles;
  // the power is back on.
  // The driver-wide table references point at this simulator again.
  void Reset();

  // Every fault that a part has seen (bad frees, bad closes, conversions out
  // of turn, calls through closed files), one line each.
  std::vector<std::string> Faults() const;

  // Boot services.
  EFI_STATUS AllocatePool(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer);
  EFI_STATUS FreePool(VOID *Buffer);

 private:
  void BindTables();
  void PointDriverAtTables();

  EFI_SYSTEM_TABLE System{};
  EFI_BOOT_SERVICES Boot{};
  EFI_RUNTIME_SERVICES Runtime{};
  EFI_DXE_SERVICES Dxe{};
  EFI_CONFIGURATION_TABLE Configuration[2]{};
  SimulatedPool PoolState;
  CallRecords CallState;
  HandleDatabase HandleState{PoolState, CallState};
  SimulatedEvents EventState;
  SimulatedAddressMap AddressState;
  SimulatedVariables VariableState;
  SimulatedClock ClockState;
  SimulatedVolumes VolumeState{HandleState};
  SimulatedPci PciState{HandleState};
  SimulatedConnections ConnectionState{HandleState, CallState};
  PowerLoss PowerState;
};

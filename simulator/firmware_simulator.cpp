// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/firmware_simulator.h"

#include <cstdlib>

#include "platform/firmware_tables.h"
#include "simulator/bounce.h"

namespace {

FirmwareSimulator *ActiveSimulator;

// The ACPI 2.0 table's GUID: an entry ahead of the DXE services table, so
// the driver must search the configuration table rather than take its start.
constexpr EFI_GUID AcpiTableGuid = {0x8868E871, 0xE4F1, 0x11D3, {0xBC, 0x22, 0x00, 0x80, 0xC7, 0x3C, 0x88, 0x81}};
UINT8 AcpiTableStandIn[36];

}  // namespace

FirmwareSimulator *FirmwareSimulator::Active() {
  if (ActiveSimulator == nullptr) abort();  // a table was called with no simulator alive
  return ActiveSimulator;
}

FirmwareSimulator::FirmwareSimulator() {
  // Bounce finds its object through this one pointer, so a second live simulator would take over
  // the first one's calls.
  if (ActiveSimulator != nullptr) abort();
  ActiveSimulator = this;
  BindTables();
  SetDxeServicesPresent(true);
  PointDriverAtTables();
}

FirmwareSimulator::~FirmwareSimulator() {
  ClearDriverTables();
  ActiveSimulator = nullptr;
}

// Entries not assigned here stay null from the members' empty initialisers, so a service the
// driver newly calls needs a line here first.
void FirmwareSimulator::BindTables() {
  Boot.AllocatePool = Bounce<&FirmwareSimulator::AllocatePool>::Call;
  Boot.FreePool = Bounce<&FirmwareSimulator::FreePool>::Call;
  Boot.CreateEvent = Bounce<&SimulatedEvents::CreateEvent>::Call;
  Boot.CreateEventEx = Bounce<&SimulatedEvents::CreateEventEx>::Call;
  Boot.CloseEvent = Bounce<&SimulatedEvents::CloseEvent>::Call;
  Boot.InstallProtocolInterface = Bounce<&HandleDatabase::InstallProtocolInterface>::Call;
  Boot.HandleProtocol = Bounce<&HandleDatabase::HandleProtocol>::Call;
  Boot.LocateProtocol = Bounce<&HandleDatabase::LocateProtocol>::Call;
  Boot.LocateHandleBuffer = Bounce<&HandleDatabase::LocateHandleBuffer>::Call;
  Boot.LocateDevicePath = Bounce<&HandleDatabase::LocateDevicePath>::Call;
  Boot.ConnectController = Bounce<&SimulatedConnections::ConnectController>::Call;
  Boot.Stall = Bounce<&SimulatedConnections::Stall>::Call;

  Runtime.ConvertPointer = Bounce<&SimulatedAddressMap::ConvertPointer>::Call;
  Runtime.GetVariable = Bounce<&SimulatedVariables::GetVariable>::Call;
  Runtime.SetVariable = Bounce<&SimulatedVariables::SetVariable>::Call;
  Runtime.GetTime = Bounce<&SimulatedClock::GetTime>::Call;

  Dxe.Dispatch = Bounce<&SimulatedConnections::Dispatch>::Call;

  System.BootServices = &Boot;
  System.RuntimeServices = &Runtime;
  System.ConfigurationTable = Configuration;
}

void FirmwareSimulator::PointDriverAtTables() {
  gSystemTable = &System;
  gBootServices = &Boot;
  gRuntimeServices = &Runtime;
  // Left null, unlike the other three, because the driver has to find this table by its GUID in
  // the configuration table.
  gDxeServices = nullptr;
}

void FirmwareSimulator::ClearDriverTables() {
  gSystemTable = nullptr;
  gBootServices = nullptr;
  gRuntimeServices = nullptr;
  gDxeServices = nullptr;
}

void FirmwareSimulator::SetDxeServicesPresent(bool Present) {
  Configuration[0] = {AcpiTableGuid, AcpiTableStandIn};
  Configuration[1] = {EfiDxeServicesTableGuid, &Dxe};
  // Entry 1 is filled in either way; a count of 1 is what hides it from a search.
  System.NumberOfTableEntries = Present ? 2 : 1;
}

void FirmwareSimulator::SignalExitBootServices() {
  // The group and the event type are both passed because the driver registers for this moment in
  // both ways.
  EventState.Signal(EfiEventGroupExitBootServicesGuid, EVT_SIGNAL_EXIT_BOOT_SERVICES);
}

void FirmwareSimulator::SignalVirtualAddressChange(UINTN VirtualOffset) {
  AddressState.Begin(VirtualOffset);
  EventState.Signal(EfiEventGroupVirtualAddressChangeGuid, EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE);
  AddressState.End();
}

void FirmwareSimulator::Reset() {
  PoolState.Clear();
  CallState.Clear();
  HandleState.Clear();
  EventState.Clear();
  AddressState.Clear();
  VariableState.KeepNonVolatile();
  ClockState.Clear();
  PciState.Clear();
  ConnectionState.Clear();
  // Must follow HandleState.Clear, which would otherwise wipe the new handles that the volumes are
  // installed on here.
  VolumeState.AfterReset();
  PowerState.Clear();
  SetDxeServicesPresent(true);
  PointDriverAtTables();
}

std::vector<std::string> FirmwareSimulator::Faults() const {
  std::vector<std::string> All;
  // Faults come out grouped by part, not in the order they happened.
  for (const auto *Part : {&PoolState.Faults(), &EventState.Faults(), &AddressState.Faults(), &VolumeState.Faults()}) {
    All.insert(All.end(), Part->begin(), Part->end());
  }
  return All;
}

EFI_STATUS FirmwareSimulator::AllocatePool(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer) {
  return PoolState.Allocate(Type, Size, Buffer);
}

EFI_STATUS FirmwareSimulator::FreePool(VOID *Buffer) { return PoolState.Free(Buffer); }

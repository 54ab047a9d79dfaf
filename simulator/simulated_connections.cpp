// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/simulated_connections.h"

#include "simulator/device_path_bytes.h"
#include "simulator/firmware_simulator.h"

// Answers connects and dispatches from queues the test filled, and adds every call, Stall
// included, to the shared call records. Nothing is really connected, dispatched or delayed. An
// empty queue gives the default, success for a connect and EFI_NOT_FOUND for a dispatch.
SimulatedConnections *SimulatedConnections::Active() { return &FirmwareSimulator::Active()->Connections(); }

void SimulatedConnections::ScriptConnect(EFI_HANDLE Handle, std::deque<EFI_STATUS> Results) {
  // Replaces what is left of an earlier script for the handle instead of adding to it.
  ConnectResults[Handle] = std::move(Results);
}

void SimulatedConnections::Clear() {
  ConnectResults.clear();
  DispatchResults.clear();
}

EFI_STATUS SimulatedConnections::ConnectController(EFI_HANDLE ControllerHandle, EFI_HANDLE *DriverImageHandle,
                                                   EFI_DEVICE_PATH_PROTOCOL *RemainingDevicePath,
                                                   BOOLEAN Recursive) {
  ServiceCall Call(Service::ConnectController);
  Call.Controller = ControllerHandle;
  Call.DriverImageHandle = DriverImageHandle;
  Call.HasRemainingPath = RemainingDevicePath != nullptr;
  if (RemainingDevicePath != nullptr) Call.RemainingPath = DevicePathBytes(RemainingDevicePath);
  Call.Recursive = Recursive;
  Call.Result = EFI_SUCCESS;
  // An unknown handle is refused and recorded, and its script is not consumed.
  if (!Handles.Contains(ControllerHandle)) {
    Call.Result = EFI_INVALID_PARAMETER;
  } else {
    // For a handle without a script this creates an empty queue, which leaves the result at
    // EFI_SUCCESS.
    std::deque<EFI_STATUS> &Script = ConnectResults[ControllerHandle];
    if (!Script.empty()) {
      Call.Result = Script.front();
      Script.pop_front();
    }
  }
  Calls.Add(Call);
  return Call.Result;
}

EFI_STATUS SimulatedConnections::Stall(UINTN Microseconds) {
  ServiceCall Call(Service::Stall);
  Call.Microseconds = Microseconds;
  Calls.Add(Call);
  return EFI_SUCCESS;
}

EFI_STATUS SimulatedConnections::Dispatch() {
  ServiceCall Call(Service::Dispatch);
  Call.Result = EFI_NOT_FOUND;
  if (!DispatchResults.empty()) {
    Call.Result = DispatchResults.front();
    DispatchResults.pop_front();
  }
  Calls.Add(Call);
  return Call.Result;
}

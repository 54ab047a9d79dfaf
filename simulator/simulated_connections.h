// SPDX-License-Identifier: BSD-2-Clause
// The services that bring devices up: ConnectController, the DXE services'
// Dispatch and Stall. Each call is recorded in the call records; results of
// ConnectController are scripted per handle and those of Dispatch as a queue.
#pragma once

#include <deque>
#include <map>

#include "platform/uefi_services.h"
#include "simulator/call_records.h"
#include "simulator/handle_database.h"

class SimulatedConnections {
 public:
  SimulatedConnections(HandleDatabase &Handles, CallRecords &Calls) : Handles(Handles), Calls(Calls) {}
  SimulatedConnections(const SimulatedConnections &) = delete;
  SimulatedConnections &operator=(const SimulatedConnections &) = delete;

  static SimulatedConnections *Active();

  // Test side. The next ConnectController calls on Handle answer Results in
  // turn, then EFI_SUCCESS.
  void ScriptConnect(EFI_HANDLE Handle, std::deque<EFI_STATUS> Results);
  // The next Dispatch calls answer Results in turn; once they run out,
  // EFI_NOT_FOUND: there is nothing left to dispatch.
  void ScriptDispatch(std::deque<EFI_STATUS> Results) { DispatchResults = std::move(Results); }
  void Clear();

  // Boot services.
  EFI_STATUS ConnectController(EFI_HANDLE ControllerHandle, EFI_HANDLE *DriverImageHandle,
                               EFI_DEVICE_PATH_PROTOCOL *RemainingDevicePath, BOOLEAN Recursive);
  EFI_STATUS Stall(UINTN Microseconds);
  // DXE service.
  EFI_STATUS Dispatch();

 private:
  HandleDatabase &Handles;
  CallRecords &Calls;
  std::map<EFI_HANDLE, std::deque<EFI_STATUS>> ConnectResults;
  std::deque<EFI_STATUS> DispatchResults;
};

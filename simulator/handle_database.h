// SPDX-License-Identifier: BSD-2-Clause
// The firmware's handle and protocol database. Handles keep the order in
// which they were made unless a test reorders them; every search walks them
// in that order.
#pragma once

#include <memory>
#include <vector>

#include "platform/uefi_services.h"
#include "simulator/call_records.h"
#include "simulator/fault_plan.h"
#include "simulator/simulated_pool.h"

class HandleDatabase {
 public:
  HandleDatabase(SimulatedPool &Pool, CallRecords &Calls) : Pool(Pool), Calls(Calls) {}
  HandleDatabase(const HandleDatabase &) = delete;
  HandleDatabase &operator=(const HandleDatabase &) = delete;

  static HandleDatabase *Active();

  // Test side.
  EFI_HANDLE NewHandle();
  void AddProtocol(EFI_HANDLE Handle, const EFI_GUID &Protocol, VOID *Interface);
  // The listed handles move to the front in the given order; the others
  // follow in the order they had.
  void Reorder(const std::vector<EFI_HANDLE> &Front);
  const std::vector<EFI_HANDLE> &Handles() const { return Order; }
  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID &Protocol) const;
  VOID *Find(EFI_HANDLE Handle, const EFI_GUID &Protocol) const;  // null when absent
  bool Contains(EFI_HANDLE Handle) const;
  FaultPlan &InstallFaults() { return InstallPlan; }
  FaultPlan &LocateHandleBufferFaults() { return LocateHandleBufferPlan; }
  FaultPlan &HandleProtocolFaults() { return HandleProtocolPlan; }
  FaultPlan &LocateProtocolFaults() { return LocateProtocolPlan; }
  void Clear();

  // Boot services.
  EFI_STATUS InstallProtocolInterface(EFI_HANDLE *Handle, EFI_GUID *Protocol, EFI_INTERFACE_TYPE InterfaceType,
                                      VOID *Interface);
  EFI_STATUS HandleProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface);
  EFI_STATUS LocateProtocol(EFI_GUID *Protocol, VOID *Registration, VOID **Interface);
  EFI_STATUS LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE SearchType, EFI_GUID *Protocol, VOID *SearchKey,
                                UINTN *NoHandles, EFI_HANDLE **Buffer);
  EFI_STATUS LocateDevicePath(EFI_GUID *Protocol, EFI_DEVICE_PATH_PROTOCOL **DevicePath, EFI_HANDLE *Device);

 private:
  struct Installed {
    EFI_GUID Protocol;
    VOID *Interface;
  };
  struct HandleRecord {
    std::vector<Installed> Protocols;
  };

  HandleRecord *Record(EFI_HANDLE Handle) const;

  SimulatedPool &Pool;
  CallRecords &Calls;
  std::vector<std::unique_ptr<HandleRecord>> Records;
  std::vector<EFI_HANDLE> Order;
  FaultPlan InstallPlan;
  FaultPlan LocateHandleBufferPlan;
  FaultPlan HandleProtocolPlan;
  FaultPlan LocateProtocolPlan;
};

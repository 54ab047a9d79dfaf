// SPDX-License-Identifier: BSD-2-Clause
// Events: creation, closing, and the signalling of the two events a runtime
// driver relies on, exit of boot services and the virtual-address change.
// CreateEvent with EVT_SIGNAL_EXIT_BOOT_SERVICES or
// EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE joins the matching event group, as the
// firmware treats them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uefi_services.h"
#include "simulator/fault_plan.h"

class SimulatedEvents {
 public:
  // An event as it was created: the arguments given, and whether it has been
  // closed. Records stay after closing so a second close is caught.
  struct EventRecord {
    UINT32 Type;
    EFI_TPL NotifyTpl;
    EFI_EVENT_NOTIFY Notify;
    VOID *Context;
    bool HasGroup;   // created by CreateEventEx with an event group
    EFI_GUID Group;  // zero without one
    bool Closed;
  };

  SimulatedEvents() = default;
  SimulatedEvents(const SimulatedEvents &) = delete;
  SimulatedEvents &operator=(const SimulatedEvents &) = delete;

  static SimulatedEvents *Active();

  // Test side.
  // Runs the notifications of the open events of Group, and of those created
  // with LegacyType, highest TPL first and in creation order within a TPL.
  void Signal(const EFI_GUID &Group, UINT32 LegacyType);
  std::vector<EFI_EVENT> Created() const;  // in creation order
  const EventRecord &Record(EFI_EVENT Event) const;
  UINTN OpenCount() const;
  const std::vector<EFI_EVENT> &ClosedInOrder() const { return ClosedOrder; }
  // Closes of unknown or already closed events, one line each.
  const std::vector<std::string> &Faults() const { return FaultLog; }
  FaultPlan &CreateEventFaults() { return CreateEventPlan; }
  FaultPlan &CreateEventExFaults() { return CreateEventExPlan; }
  void Clear();

  // Boot services.
  EFI_STATUS CreateEvent(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction, VOID *NotifyContext,
                         EFI_EVENT *Event);
  EFI_STATUS CreateEventEx(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                           const VOID *NotifyContext, const EFI_GUID *EventGroup, EFI_EVENT *Event);
  EFI_STATUS CloseEvent(EFI_EVENT Event);

 private:
  EFI_STATUS Create(const EventRecord &Record, EFI_EVENT *Event);
  EventRecord *Find(EFI_EVENT Event) const;

  std::vector<std::unique_ptr<EventRecord>> Events;
  std::vector<EFI_EVENT> ClosedOrder;
  std::vector<std::string> FaultLog;
  FaultPlan CreateEventPlan;
  FaultPlan CreateEventExPlan;
};

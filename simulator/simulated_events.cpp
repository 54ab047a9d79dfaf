// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/simulated_events.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "simulator/firmware_simulator.h"

// Keeps a record for each created event and uses the record's address as the event handle.
// CreateEvent and CreateEventEx build a record and pass it to Create, which checks and stores it;
// CloseEvent only marks it, and Signal runs the notifications of matching records still open.
// Records live until Clear, after which the handles given out point to freed memory and must not
// be used.
SimulatedEvents *SimulatedEvents::Active() { return &FirmwareSimulator::Active()->Events(); }

namespace {

// TPL_APPLICATION is the level of ordinary code, so a notification must sit above it.
bool ValidNotifyTpl(EFI_TPL Tpl) { return Tpl > TPL_APPLICATION && Tpl <= TPL_HIGH_LEVEL; }

}  // namespace

EFI_STATUS SimulatedEvents::Create(const EventRecord &Record, EFI_EVENT *Event) {
  if (Event == nullptr) return EFI_INVALID_PARAMETER;
  bool Signals = (Record.Type & EVT_NOTIFY_SIGNAL) != 0;
  bool Waits = (Record.Type & EVT_NOTIFY_WAIT) != 0;
  if (Signals && Waits) return EFI_INVALID_PARAMETER;
  // An event with neither notify flag needs no function, and its TPL is not checked.
  if ((Signals || Waits) && (Record.Notify == nullptr || !ValidNotifyTpl(Record.NotifyTpl))) {
    return EFI_INVALID_PARAMETER;
  }
  // Each record has its own allocation, so the handle stays valid when the vector grows.
  Events.push_back(std::make_unique<EventRecord>(Record));
  *Event = Events.back().get();
  return EFI_SUCCESS;
}

EFI_STATUS SimulatedEvents::CreateEvent(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                        VOID *NotifyContext, EFI_EVENT *Event) {
  // The plan is asked before the arguments are checked, so a call with bad arguments also takes a
  // step.
  EFI_STATUS Fault = CreateEventPlan.Next();
  if (Fault != EFI_SUCCESS) return Fault;
  return Create({Type, NotifyTpl, NotifyFunction, NotifyContext, false, {}, false}, Event);
}

EFI_STATUS SimulatedEvents::CreateEventEx(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                          const VOID *NotifyContext, const EFI_GUID *EventGroup,
                                          EFI_EVENT *Event) {
  EFI_STATUS Fault = CreateEventExPlan.Next();
  if (Fault != EFI_SUCCESS) return Fault;
  VOID *Context = const_cast<VOID *>(NotifyContext);
  if (EventGroup == nullptr) return Create({Type, NotifyTpl, NotifyFunction, Context, false, {}, false}, Event);
  // The two legacy signal types have groups of their own and cannot join one.
  if (Type == EVT_SIGNAL_EXIT_BOOT_SERVICES || Type == EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE) {
    return EFI_INVALID_PARAMETER;
  }
  return Create({Type, NotifyTpl, NotifyFunction, Context, true, *EventGroup, false}, Event);
}

EFI_STATUS SimulatedEvents::CloseEvent(EFI_EVENT Event) {
  EventRecord *Found = Find(Event);
  if (Found == nullptr || Found->Closed) {
    char Line[96];
    snprintf(Line, sizeof(Line), "close of %s event %p", Found == nullptr ? "unknown" : "closed", Event);
    FaultLog.push_back(Line);
    return EFI_INVALID_PARAMETER;
  }
  Found->Closed = true;
  ClosedOrder.push_back(Event);
  return EFI_SUCCESS;
}

void SimulatedEvents::Signal(const EFI_GUID &Group, UINT32 LegacyType) {
  // Collected before any notification runs: one that creates an event may make the vector
  // reallocate, which would break a loop over it. Events created meanwhile are not run in this
  // round.
  std::vector<EventRecord *> Due;
  for (const auto &Event : Events) {
    // An event with a group is matched by GUID alone, one without by its exact Type.
    bool Matches = Event->HasGroup ? SameGuid(Event->Group, Group) : Event->Type == LegacyType;
    if (Matches && !Event->Closed && (Event->Type & EVT_NOTIFY_SIGNAL) != 0) Due.push_back(Event.get());
  }
  // Events created with TPLs 8, 16 and 8 run as second, first, third.
  std::stable_sort(Due.begin(), Due.end(),
                   [](const EventRecord *A, const EventRecord *B) { return A->NotifyTpl > B->NotifyTpl; });
  // A notification may close an event still due: the firmware then skips it.
  for (EventRecord *Event : Due) {
    if (!Event->Closed) Event->Notify(Event, Event->Context);
  }
}

std::vector<EFI_EVENT> SimulatedEvents::Created() const {
  std::vector<EFI_EVENT> Handles;
  for (const auto &Event : Events) Handles.push_back(Event.get());
  return Handles;
}

const SimulatedEvents::EventRecord &SimulatedEvents::Record(EFI_EVENT Event) const {
  EventRecord *Found = Find(Event);
  if (Found == nullptr) abort();  // a test asked for an event the simulator never made
  return *Found;
}

UINTN SimulatedEvents::OpenCount() const {
  return std::count_if(Events.begin(), Events.end(), [](const auto &Event) { return !Event->Closed; });
}

void SimulatedEvents::Clear() {
  Events.clear();
  ClosedOrder.clear();
  FaultLog.clear();
  CreateEventPlan = FaultPlan();
  CreateEventExPlan = FaultPlan();
}

SimulatedEvents::EventRecord *SimulatedEvents::Find(EFI_EVENT Event) const {
  for (const auto &Entry : Events) {
    if (Entry.get() == Event) return Entry.get();
  }
  return nullptr;
}

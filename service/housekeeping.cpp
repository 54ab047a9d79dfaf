// SPDX-License-Identifier: BSD-2-Clause
#include "service/housekeeping.h"

#include "platform/firmware_tables.h"
#include "support/debug_message.h"

namespace {

EFI_EVENT RuntimeServicesAddressEvent;  // converts the runtime-services reference
EFI_EVENT ExitBootServicesEvent;        // its notification does nothing
EFI_EVENT StatusCodeAddressEvent;       // converts the status-code reference
EFI_EVENT ExitBootServicesGroupEvent;   // marks the end of boot services
// Kept current across the switch, as a runtime driver that reports status
// codes needs it; nothing here reports any, so it is never called.
VOID *StatusCodeProtocol;
BOOLEAN BootServicesHaveEnded;
EFI_CONVERT_POINTER BootTimeConvertPointer;

VOID LocateStatusCodeProtocol() {
  if (StatusCodeProtocol != nullptr || BootServicesHaveEnded || gBootServices == nullptr) return;
  if (EFI_ERROR(gBootServices->LocateProtocol(GuidArgument(EfiStatusCodeRuntimeProtocolGuid), nullptr,
                                              &StatusCodeProtocol))) {
    StatusCodeProtocol = nullptr;
  }
}

VOID EFIAPI ConvertRuntimeServices(EFI_EVENT, VOID *) {
  ConvertAddress(reinterpret_cast<VOID **>(&gRuntimeServices));
}

VOID EFIAPI IgnoreExitBootServices(EFI_EVENT, VOID *) {}

VOID EFIAPI ConvertStatusCodeProtocol(EFI_EVENT, VOID *) {
  if (StatusCodeProtocol != nullptr) ConvertAddress(&StatusCodeProtocol);
}

VOID EFIAPI NoteExitBootServices(EFI_EVENT, VOID *) {
  LocateStatusCodeProtocol();
  BootServicesHaveEnded = TRUE;
  SetDebugConsole(nullptr);  // the console goes with boot services
}

// A failed creation leaves no event to close, whatever it wrote to the slot.
EFI_STATUS CreateTypedEvent(UINT32 Type, EFI_EVENT_NOTIFY Notify, EFI_EVENT *Event) {
  EFI_STATUS Status = gBootServices->CreateEvent(Type, TPL_NOTIFY, Notify, nullptr, Event);
  if (EFI_ERROR(Status)) *Event = nullptr;
  return Status;
}

EFI_STATUS CreateGroupEvent(const EFI_GUID &Group, EFI_EVENT_NOTIFY Notify, EFI_EVENT *Event) {
  EFI_STATUS Status = gBootServices->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Notify, nullptr, &Group, Event);
  if (EFI_ERROR(Status)) *Event = nullptr;
  return Status;
}

}  // namespace

EFI_STATUS CreateHousekeepingEvents() {
  StatusCodeProtocol = nullptr;
  BootServicesHaveEnded = FALSE;
  BootTimeConvertPointer = gRuntimeServices->ConvertPointer;
  CreateTypedEvent(EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE, ConvertRuntimeServices, &RuntimeServicesAddressEvent);
  CreateTypedEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, IgnoreExitBootServices, &ExitBootServicesEvent);
  LocateStatusCodeProtocol();
  CreateGroupEvent(EfiEventGroupVirtualAddressChangeGuid, ConvertStatusCodeProtocol, &StatusCodeAddressEvent);
  return CreateGroupEvent(EfiEventGroupExitBootServicesGuid, NoteExitBootServices, &ExitBootServicesGroupEvent);
}

VOID CloseHousekeepingEvents() {
  EFI_EVENT *Events[] = {&StatusCodeAddressEvent, &ExitBootServicesGroupEvent, &RuntimeServicesAddressEvent,
                         &ExitBootServicesEvent};
  for (EFI_EVENT *Event : Events) {
    if (*Event != nullptr) gBootServices->CloseEvent(*Event);
    *Event = nullptr;
  }
}

BOOLEAN BootServicesEnded() { return BootServicesHaveEnded; }

EFI_STATUS ConvertAddress(VOID **Address) { return BootTimeConvertPointer(0, Address); }

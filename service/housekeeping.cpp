#include "service/housekeeping.h"

#include "platform/firmware_tables.h"

namespace {

EFI_EVENT AddressChangeEvent;       // A
EFI_EVENT ExitBootServicesEvent;    // B
EFI_EVENT StatusCodeAddressEvent;   // C
EFI_EVENT StatusCodeExitEvent;      // D
VOID *StatusCodeProtocol;           // kept current, never called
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
}

}  // namespace

VOID CreateHousekeepingEvents() {
  StatusCodeProtocol = nullptr;
  BootServicesHaveEnded = FALSE;
  BootTimeConvertPointer = gRuntimeServices->ConvertPointer;
  gBootServices->CreateEvent(EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE, TPL_NOTIFY, ConvertRuntimeServices, nullptr,
                             &AddressChangeEvent);
  gBootServices->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, IgnoreExitBootServices, nullptr,
                             &ExitBootServicesEvent);
  LocateStatusCodeProtocol();
  gBootServices->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, ConvertStatusCodeProtocol, nullptr,
                               &EfiEventGroupVirtualAddressChangeGuid, &StatusCodeAddressEvent);
  gBootServices->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, NoteExitBootServices, nullptr,
                               &EfiEventGroupExitBootServicesGuid, &StatusCodeExitEvent);
}

VOID CloseHousekeepingEvents() {
  gBootServices->CloseEvent(StatusCodeAddressEvent);
  gBootServices->CloseEvent(StatusCodeExitEvent);
  gBootServices->CloseEvent(AddressChangeEvent);
  gBootServices->CloseEvent(ExitBootServicesEvent);
}

BOOLEAN BootServicesEnded() { return BootServicesHaveEnded; }

EFI_STATUS ConvertAddress(VOID **Address) { return BootTimeConvertPointer(0, Address); }

// SPDX-License-Identifier: BSD-2-Clause
#include "platform/firmware_tables.h"
#include "service/build_settings.h"
#include "service/capsule_file_store.h"
#include "service/hand_off_variables.h"
#include "service/housekeeping.h"
#include "service/service_operations.h"
#include "support/debug_message.h"
#include "support/memory.h"
#include "support/pool.h"

CapsuleFileStoreInstance *gCapsuleFileStore;

EFI_GUID CapsuleFileStoreProtocolGuid = CAPSULE_FILE_STORE_PROTOCOL_GUID;
EFI_GUID EnablerProtocolGuid = ENABLER_PROTOCOL_GUID;

namespace {

EFI_EVENT ServiceAddressChangeEvent;

// Null when no entry carries the GUID, which does not fail the driver: DispatchDrivers then
// answers EFI_NOT_FOUND, and connecting everything ends after one pass.
EFI_DXE_SERVICES *FindDxeServicesTable(const EFI_SYSTEM_TABLE *SystemTable) {
  for (UINTN Index = 0; Index < SystemTable->NumberOfTableEntries; ++Index) {
    const EFI_CONFIGURATION_TABLE &Entry = SystemTable->ConfigurationTable[Index];
    if (SameGuid(Entry.VendorGuid, EfiDxeServicesTableGuid)) {
      return static_cast<EFI_DXE_SERVICES *>(Entry.VendorTable);
    }
  }
  return nullptr;
}

VOID FillInstance(CapsuleFileStoreInstance *Instance, CHAR16 *NameBuffer) {
  // Volume thereby starts null, so GetFreeSpace, SaveCapsules and LoadCapsules answer
  // EFI_UNSUPPORTED until a volume is set.
  ZeroMemory(Instance, sizeof(*Instance));
  Instance->Signature = CapsuleFileStoreSignature;
  Instance->Enabled = FALSE;
  Instance->AtRuntime = FALSE;
  Instance->Connected = FALSE;
  Instance->VolumeFilter = const_cast<CHAR16 *>(VolumeFilterPath);
  // ReleaseService frees this buffer, but not VolumeFilter, which points at a constant.
  Instance->FileName = NameBuffer;
  Instance->Interface.Request = Request;
  Instance->Interface.IsUsable = IsUsable;
  Instance->Interface.GetFreeSpace = GetFreeSpace;
  Instance->Interface.LoadCapsules = LoadCapsules;
  Instance->Interface.SaveCapsules = SaveCapsules;
  Instance->Interface.DeleteCapsuleFile = DeleteCapsuleFile;
  Instance->Interface.Revision = CapsuleFileStoreRevision;
}

// Tells an OS that the driver ran in this boot. The service does not depend
// on it, so a failure changes nothing else.
VOID AnnouncePresence() {
  UINT32 Revision = CapsuleFileStoreRevision;
  gRuntimeServices->SetVariable(const_cast<CHAR16 *>(RevisionVariableName), GuidArgument(CapsuleVariableGuid),
                                RevisionVariableAttributes, sizeof(Revision), &Revision);
}

// A failed initialisation leaves nothing behind: the firmware unloads a driver
// whose entry point fails, so no notification may still point into it.
VOID ReleaseService(CapsuleFileStoreInstance *Instance) {
  // Closed before the instance is freed, because OnVirtualAddressChange writes to the instance.
  if (ServiceAddressChangeEvent != nullptr) gBootServices->CloseEvent(ServiceAddressChangeEvent);
  ServiceAddressChangeEvent = nullptr;
  FreeBuffer(Instance->FileName);
  gBootServices->FreePool(Instance);
  gCapsuleFileStore = nullptr;
}

EFI_STATUS InitializeService() {
  VOID *Memory = nullptr;
  if (EFI_ERROR(gBootServices->AllocatePool(EfiRuntimeServicesData, sizeof(CapsuleFileStoreInstance), &Memory))) {
    return EFI_OUT_OF_RESOURCES;
  }
  CHAR16 *NameBuffer = static_cast<CHAR16 *>(AllocateZeroed(FileNameBufferSize));
  if (NameBuffer == nullptr) {
    gBootServices->FreePool(Memory);
    return EFI_OUT_OF_RESOURCES;
  }
  CapsuleFileStoreInstance *Instance = static_cast<CapsuleFileStoreInstance *>(Memory);
  FillInstance(Instance, NameBuffer);
  gCapsuleFileStore = Instance;

  // Without its notification the instance would not be marked at runtime nor
  // its operation pointers converted at the switch: no service rather than that.
  EFI_STATUS Status = gBootServices->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, OnVirtualAddressChange, nullptr,
                                                   &EfiEventGroupVirtualAddressChangeGuid, &ServiceAddressChangeEvent);
  if (EFI_ERROR(Status)) {
    ServiceAddressChangeEvent = nullptr;
    ReleaseService(Instance);
    return Status;
  }

  EFI_HANDLE Handle = nullptr;
  Status = gBootServices->InstallProtocolInterface(&Handle, &CapsuleFileStoreProtocolGuid, EFI_NATIVE_INTERFACE,
                                                   &Instance->Interface);
  if (EFI_ERROR(Status)) {
    ReleaseService(Instance);
    return Status;
  }
  AnnouncePresence();
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI CapsuleFileStoreEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *SystemTable) {
  gSystemTable = SystemTable;
  gBootServices = SystemTable->BootServices;
  gRuntimeServices = SystemTable->RuntimeServices;
  gCapsuleFileStore = nullptr;
  SetDebugConsole(DebugMessagesToConsole ? SystemTable->ConOut : nullptr);

  // Without the exit-boot-services notification the operations would call
  // boot services after they are gone.
  EFI_STATUS Status = CreateHousekeepingEvents();
  gDxeServices = FindDxeServicesTable(SystemTable);

  if (!EFI_ERROR(Status)) Status = InitializeService();
  if (EFI_ERROR(Status)) CloseHousekeepingEvents();
  return Status;
}

VOID EFIAPI OnVirtualAddressChange(EFI_EVENT, VOID *) {
  // The flag comes first so that no operation runs on half-converted state.
  gCapsuleFileStore->AtRuntime = TRUE;
  CapsuleFileStoreProtocol &Interface = gCapsuleFileStore->Interface;
  ConvertAddress(reinterpret_cast<VOID **>(&Interface.Request));
  ConvertAddress(reinterpret_cast<VOID **>(&Interface.IsUsable));
  ConvertAddress(reinterpret_cast<VOID **>(&Interface.GetFreeSpace));
  ConvertAddress(reinterpret_cast<VOID **>(&Interface.LoadCapsules));
  ConvertAddress(reinterpret_cast<VOID **>(&Interface.SaveCapsules));
  ConvertAddress(reinterpret_cast<VOID **>(&Interface.DeleteCapsuleFile));
  // Converted last, because the steps above reach the instance by its old address while the new
  // map is not yet in force.
  ConvertAddress(reinterpret_cast<VOID **>(&gCapsuleFileStore));
}

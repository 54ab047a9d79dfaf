// SPDX-License-Identifier: BSD-2-Clause
#include "service/service_operations.h"

#include "platform/firmware_tables.h"
#include "service/build_settings.h"
#include "service/connection_policy.h"
#include "service/hand_off_record.h"
#include "service/hand_off_variables.h"
#include "service/housekeeping.h"
#include "service/volume_selection.h"
#include "support/memory.h"

namespace {

EFI_STATUS EnableService(CapsuleFileStoreInstance *Instance) {
  if (Instance->Enabled) return EFI_SUCCESS;
  VOID *Enabler = nullptr;
  if (EFI_ERROR(gBootServices->LocateProtocol(&EnablerProtocolGuid, nullptr, &Enabler))) {
    return EFI_UNSUPPORTED;
  }
  Instance->Enabled = TRUE;
  return EFI_SUCCESS;
}

// Devices are brought up once, before the instance's first volume search;
// the first volume selected is kept for the instance's life.
EFI_STATUS ConnectAndSelectVolume(CapsuleFileStoreInstance *Instance, VolumeSearch Search) {
  if (!Instance->Connected) {
    BringUpDevices(ConnectList);
    Instance->Connected = TRUE;
  }
  if (Instance->Volume != nullptr) return EFI_SUCCESS;
  return SelectVolume(Search, Instance->VolumeFilter, Instance->FileName, &Instance->Volume);
}

EFI_STATUS LocateStoredFile(CapsuleFileStoreInstance *Instance) {
  CHAR16 StoredName[FileNameBufferSize / sizeof(CHAR16)];
  EFI_STATUS Status = ReadHandOffRecord(StoredName);
  if (EFI_ERROR(Status)) return Status;
  // The hand-off is used up before anything is searched, even when the file
  // is never found.
  gRuntimeServices->SetVariable(const_cast<CHAR16 *>(HandOffRecordName), GuidArgument(CapsuleVariableGuid),
                                CapsuleVariableAttributes, 0, nullptr);
  if (!IsRootFileName(StoredName)) return EFI_NOT_FOUND;
  CopyMemory(Instance->FileName, StoredName, FileNameBufferSize);
  return ConnectAndSelectVolume(Instance, VolumeSearch::StoredFile);
}

EFI_STATUS PrepareNewFile(CapsuleFileStoreInstance *Instance) {
  return ConnectAndSelectVolume(Instance, VolumeSearch::NewFile);
}

EFI_STATUS QueryFileOpen(CapsuleFileStoreInstance *Instance) {
  return Instance->CapsuleFile != nullptr ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS QueryEnabled(CapsuleFileStoreInstance *Instance) {
  return Instance->Enabled ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS CommitHandOff(CapsuleFileStoreInstance *Instance) {
  return WriteHandOffVariables(Instance->ImageSize, Instance->FileName);
}

struct RequestRow {
  INT64 Code;
  BOOLEAN NeedsEnabling;
  EFI_STATUS (*Handler)(CapsuleFileStoreInstance *Instance);
};

// The request codes; any other code succeeds and does nothing. Codes 4 and 7
// are published aliases of RequestQueryFile (protocol.h): a consumer may send
// any of the three, and each asks the same question.
constexpr RequestRow RequestTable[] = {
    {RequestEnable, FALSE, EnableService},
    {RequestLocateStored, TRUE, LocateStoredFile},
    {RequestQueryFile, FALSE, QueryFileOpen},
    {4, FALSE, QueryFileOpen},
    {7, FALSE, QueryFileOpen},
    {RequestPrepareNew, TRUE, PrepareNewFile},
    {RequestQueryEnabled, FALSE, QueryEnabled},
    {RequestCommit, TRUE, CommitHandOff},
};

}  // namespace

bool ServiceRefuses(const CapsuleFileStoreInstance *Instance) {
  return Instance->AtRuntime || BootServicesEnded();
}

EFI_STATUS EFIAPI Request(CapsuleFileStoreProtocol *This, INT32 Code, UINT64, UINT64) {
  CapsuleFileStoreInstance *Instance = InstanceFromInterface(This);
  if (ServiceRefuses(Instance)) return EFI_UNSUPPORTED;
  INT64 Wide = Code;
  for (const RequestRow &Row : RequestTable) {
    if (Row.Code != Wide) continue;
    if (Row.NeedsEnabling && !Instance->Enabled) return EFI_UNSUPPORTED;
    return Row.Handler(Instance);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI IsUsable(CapsuleFileStoreProtocol *This) {
  return ServiceRefuses(InstanceFromInterface(This)) ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

EFI_STATUS EFIAPI DeleteCapsuleFile(CapsuleFileStoreProtocol *This) {
  CapsuleFileStoreInstance *Instance = InstanceFromInterface(This);
  if (ServiceRefuses(Instance) || Instance->CapsuleFile == nullptr) return EFI_UNSUPPORTED;
  EFI_FILE_PROTOCOL *File = Instance->CapsuleFile;
  // Delete closes the handle whatever it reports.
  Instance->CapsuleFile = nullptr;
  return File->Delete(File);
}

#include "service/service_operations.h"

#include "platform/firmware_tables.h"
#include "service/build_settings.h"
#include "service/connection_policy.h"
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

EFI_STATUS ConnectOnce(CapsuleFileStoreInstance *Instance) {
  if (Instance->Connected) return EFI_SUCCESS;
  EFI_STATUS Status = BringUpDevices(ConnectList);
  if (EFI_ERROR(Status)) return Status;
  Instance->Connected = TRUE;
  return EFI_SUCCESS;
}

// Connection, then the volume search; a volume selected once is kept for the
// instance's life.
EFI_STATUS ConnectAndSelectVolume(CapsuleFileStoreInstance *Instance, INT64 Code) {
  EFI_STATUS Status = ConnectOnce(Instance);
  if (EFI_ERROR(Status)) return Status;
  if (Instance->Volume != nullptr) return EFI_SUCCESS;
  return SelectVolume(Code, Instance->VolumeFilter, Instance->FileName, &Instance->Volume);
}

// The stored name comes from a variable the running OS can write: only a
// plain file in the root directory is acceptable.
bool IsRootFileName(const CHAR16 *Name) {
  if (Name[0] != u'\\' || Name[1] == 0) return false;
  for (const CHAR16 *Character = Name + 1; *Character != 0; ++Character) {
    if (*Character == u'\\' || *Character == u'/') return false;
  }
  bool Dot = Name[1] == u'.' && Name[2] == 0;
  bool DotDot = Name[1] == u'.' && Name[2] == u'.' && Name[3] == 0;
  return !Dot && !DotDot;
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
  return ConnectAndSelectVolume(Instance, RequestLocateStored);
}

bool RequiresEnabled(INT64 Code) {
  return Code == RequestLocateStored || Code == RequestPrepareNew || Code == RequestCommit;
}

}  // namespace

bool ServiceRefuses(const CapsuleFileStoreInstance *Instance) {
  return Instance->AtRuntime || BootServicesEnded();
}

EFI_STATUS EFIAPI Request(CapsuleFileStoreProtocol *This, INT32 Code, UINT64, UINT64) {
  CapsuleFileStoreInstance *Instance = InstanceFromInterface(This);
  if (ServiceRefuses(Instance)) return EFI_UNSUPPORTED;
  INT64 Wide = Code;
  if (RequiresEnabled(Wide) && !Instance->Enabled) return EFI_UNSUPPORTED;
  switch (Wide) {
    case RequestEnable:
      return EnableService(Instance);
    case RequestLocateStored:
      return LocateStoredFile(Instance);
    case RequestPrepareNew:
      return ConnectAndSelectVolume(Instance, RequestPrepareNew);
    case RequestQueryFile:
    case 4:
    case 7:
      return Instance->CapsuleFile != nullptr ? EFI_SUCCESS : EFI_UNSUPPORTED;
    case RequestQueryEnabled:
      return Instance->Enabled ? EFI_SUCCESS : EFI_UNSUPPORTED;
    case RequestCommit:
      return WriteHandOffVariables(Instance->ImageSize, Instance->FileName);
    default:
      return EFI_SUCCESS;
  }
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

#include "service/service_operations.h"

#include "service/housekeeping.h"

namespace {

// Boot services are gone once they have ended or the firmware has switched to
// virtual addressing; every operation refuses from then on.
bool Refused(CapsuleFileStoreProtocol *This) {
  return InstanceFromInterface(This)->AtRuntime || BootServicesEnded();
}

}  // namespace

EFI_STATUS EFIAPI Request(CapsuleFileStoreProtocol *This, INT32, UINT64, UINT64) {
  if (Refused(This)) return EFI_UNSUPPORTED;
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI IsUsable(CapsuleFileStoreProtocol *This) {
  return Refused(This) ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetFreeSpace(CapsuleFileStoreProtocol *This, UINT64, UINT64, UINT64 *) {
  if (Refused(This)) return EFI_UNSUPPORTED;
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI LoadCapsules(CapsuleFileStoreProtocol *This, EFI_CAPSULE_HEADER **, UINTN *) {
  if (Refused(This)) return EFI_UNSUPPORTED;
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI SaveCapsules(CapsuleFileStoreProtocol *This, EFI_CAPSULE_HEADER **, UINTN) {
  if (Refused(This)) return EFI_UNSUPPORTED;
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI DeleteCapsuleFile(CapsuleFileStoreProtocol *This) {
  if (Refused(This)) return EFI_UNSUPPORTED;
  return EFI_UNSUPPORTED;
}

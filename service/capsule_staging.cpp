// SPDX-License-Identifier: BSD-2-Clause
// The staging operations: SaveCapsules, LoadCapsules and GetFreeSpace.
#include "service/capsule_file.h"
#include "service/capsule_image.h"
#include "service/service_operations.h"
#include "support/pool.h"

namespace {

// Images whose capsules were handed out stay allocated, since the consumer
// holds pointers into them; one that LoadCapsules listed nothing of goes.
VOID ReplaceImage(CapsuleFileStoreInstance *Instance, UINT8 *Image) {
  // The flag describes the outgoing image, so it is tested before the pointer is replaced, then
  // cleared for the new one.
  if (Instance->ImageUnlisted) FreeBuffer(Instance->Image);
  Instance->Image = Image;
  Instance->ImageUnlisted = FALSE;
}

}  // namespace

EFI_STATUS EFIAPI GetFreeSpace(CapsuleFileStoreProtocol *This, UINT64, UINT64, UINT64 *FreeSpace) {
  CapsuleFileStoreInstance *Instance = InstanceFromInterface(This);
  if (ServiceRefuses(Instance) || Instance->Volume == nullptr) return EFI_UNSUPPORTED;
  if (FreeSpace == nullptr) return EFI_INVALID_PARAMETER;
  EFI_FILE_SYSTEM_INFO *Info = nullptr;
  EFI_STATUS Status = ReadVolumeInfo(Instance, &Info);
  if (EFI_ERROR(Status)) return Status;
  *FreeSpace = Info->FreeSpace;
  // The buffer from ReadVolumeInfo is released here, so the figure has to be copied out first.
  FreeBuffer(Info);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SaveCapsules(CapsuleFileStoreProtocol *This, EFI_CAPSULE_HEADER **CapsuleList,
                               UINTN CapsuleCount) {
  CapsuleFileStoreInstance *Instance = InstanceFromInterface(This);
  if (ServiceRefuses(Instance) || Instance->Volume == nullptr) return EFI_UNSUPPORTED;
  UINT64 ImageSize = 0;
  EFI_STATUS Status = MeasureCapsuleImage(CapsuleList, CapsuleCount, &ImageSize);
  if (EFI_ERROR(Status)) return Status;

  UINT8 *Image = static_cast<UINT8 *>(AllocateBuffer(ImageSize));
  if (Image == nullptr) return EFI_OUT_OF_RESOURCES;
  UINTN Combined = ImageSize;
  Status = LayOutCapsuleImage(CapsuleList, CapsuleCount, Image, &Combined);
  // The instance is still untouched here, so a failed layout keeps its earlier image and size.
  if (EFI_ERROR(Status)) {
    FreeBuffer(Image);
    return Status;
  }
  // WriteCapsuleFile gets nothing but the instance, so size and image must both be in place before
  // the call.
  Instance->ImageSize = Combined;
  ReplaceImage(Instance, Image);
  return WriteCapsuleFile(Instance);
}

EFI_STATUS EFIAPI LoadCapsules(CapsuleFileStoreProtocol *This, EFI_CAPSULE_HEADER **CapsuleList,
                               UINTN *CapsuleCount) {
  CapsuleFileStoreInstance *Instance = InstanceFromInterface(This);
  if (ServiceRefuses(Instance) || Instance->Volume == nullptr) return EFI_UNSUPPORTED;
  if (CapsuleList == nullptr || CapsuleCount == nullptr) return EFI_INVALID_PARAMETER;

  EFI_FILE_PROTOCOL *File = nullptr;
  UINT8 *Image = nullptr;
  UINTN ImageSize = 0;
  EFI_STATUS Status = ReadCapsuleFile(Instance->Volume, Instance->FileName, &File, &Image, &ImageSize);
  if (EFI_ERROR(Status)) return Status;
  ReplaceCapsuleFile(Instance, File);
  ReplaceImage(Instance, Image);

  UINTN Count = 0;
  Status = JudgeCapsuleImage(Image, ImageSize, &Count);
  if (EFI_ERROR(Status)) return Status;
  // The list's capacity must be read before the same variable takes the count found.
  UINTN Available = *CapsuleCount;
  *CapsuleCount = Count;
  if (Count > Available) {
    // With 3 capsules in the file and room for 2, the caller gets a count of 3 and no pointers.
    // Nobody refers to this image then, so the next ReplaceImage can free it.
    Instance->ImageUnlisted = TRUE;
    return EFI_OUT_OF_RESOURCES;
  }
  CapsuleWalk Walk;
  StartCapsuleWalk(Image, ImageSize, &Walk);
  UINTN Offset = 0;
  // JudgeCapsuleImage has already walked these same bytes without a fault, so this walk yields
  // exactly Count capsules and Index stays below Available.
  for (UINTN Index = 0; NextCapsule(&Walk, &Offset); ++Index) {
    // The entries point into the instance's image and are not separate copies, so the caller must
    // not free them.
    CapsuleList[Index] = reinterpret_cast<EFI_CAPSULE_HEADER *>(Image + Offset);
  }
  return EFI_SUCCESS;
}

// The six operations of CapsuleFileStoreProtocol, in slot order.
#pragma once

#include "service/capsule_file_store.h"

EFI_STATUS EFIAPI Request(CapsuleFileStoreProtocol *This, INT32 Code, UINT64 Argument1, UINT64 Argument2);
EFI_STATUS EFIAPI IsUsable(CapsuleFileStoreProtocol *This);
EFI_STATUS EFIAPI GetFreeSpace(CapsuleFileStoreProtocol *This, UINT64 Argument1, UINT64 Argument2,
                               UINT64 *FreeSpace);
EFI_STATUS EFIAPI LoadCapsules(CapsuleFileStoreProtocol *This, EFI_CAPSULE_HEADER **CapsuleList,
                               UINTN *CapsuleCount);
EFI_STATUS EFIAPI SaveCapsules(CapsuleFileStoreProtocol *This, EFI_CAPSULE_HEADER **CapsuleList,
                               UINTN CapsuleCount);
EFI_STATUS EFIAPI DeleteCapsuleFile(CapsuleFileStoreProtocol *This);

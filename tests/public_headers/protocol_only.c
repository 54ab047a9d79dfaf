/* SPDX-License-Identifier: BSD-2-Clause */
/* A consumer's UEFI base header and protocol.h, nothing else: every name of
 * the interface used as platform code uses it. Compiled as C99, C11 and C++. */
#include "uefi_base.h"

#include "capsule_file_store/protocol.h"

EFI_GUID CapsuleFileStoreProtocolGuid = CAPSULE_FILE_STORE_PROTOCOL_GUID;
EFI_GUID EnablerProtocolGuid = ENABLER_PROTOCOL_GUID;

EFI_STATUS CallEverySlot(CapsuleFileStoreProtocol *Store, EFI_CAPSULE_HEADER **List, UINTN *Count) {
  const INT32 Codes[] = {RequestEnable,     RequestLocateStored, RequestQueryFile,
                         RequestPrepareNew, RequestQueryEnabled, RequestCommit};
  UINT64 FreeSpace = 0;
  EFI_STATUS Status = Store->Revision == CapsuleFileStoreRevision ? EFI_SUCCESS : EFI_UNSUPPORTED;
  UINTN Index;
  for (Index = 0; Index < sizeof(Codes) / sizeof(Codes[0]); ++Index) {
    Status |= Store->Request(Store, Codes[Index], 0, 0);
  }
  Status |= Store->IsUsable(Store);
  Status |= Store->GetFreeSpace(Store, 0, 0, &FreeSpace);
  Status |= Store->LoadCapsules(Store, List, Count);
  Status |= Store->SaveCapsules(Store, List, *Count);
  return Status | Store->DeleteCapsuleFile(Store);
}

// SPDX-License-Identifier: BSD-2-Clause
#include "service/capsule_file.h"

#include "service/hand_off_variables.h"
#include "support/debug_message.h"
#include "support/pool.h"

namespace {

constexpr UINTN DumpSize = 0x100;

// Opens the capsule file for writing with nothing in it: the name repeats
// every day, and a longer file of the same name would leave a stale tail.
EFI_STATUS OpenEmptyCapsuleFile(EFI_FILE_PROTOCOL *Root, CHAR16 *Name, EFI_FILE_PROTOCOL **File) {
  constexpr UINT64 Mode = EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  EFI_STATUS Status = Root->Open(Root, File, Name, Mode, 0);
  if (EFI_ERROR(Status)) return Status;
  EFI_FILE_INFO *Info = ReadFileInfo(*File);
  if (Info == nullptr) {
    (*File)->Close(*File);
    return EFI_DEVICE_ERROR;
  }
  UINT64 ExistingSize = Info->FileSize;
  FreeBuffer(Info);
  if (ExistingSize == 0) return EFI_SUCCESS;
  Status = (*File)->Delete(*File);
  if (Status != EFI_SUCCESS) return EFI_ERROR(Status) ? Status : EFI_WRITE_PROTECTED;
  return Root->Open(Root, File, Name, Mode, 0);
}

}  // namespace

VOID ReplaceCapsuleFile(CapsuleFileStoreInstance *Instance, EFI_FILE_PROTOCOL *File) {
  if (Instance->CapsuleFile != nullptr) Instance->CapsuleFile->Close(Instance->CapsuleFile);
  Instance->CapsuleFile = File;
}

EFI_STATUS WriteCapsuleFile(CapsuleFileStoreInstance *Instance) {
  if (Instance->FileName[0] == 0) return EFI_INVALID_PARAMETER;
  // The name repeats (within a boot, and daily): a record committed for an
  // earlier image of this file must not survive its bytes being replaced.
  EFI_STATUS Status = WithdrawHandOffRecord(Instance->FileName);
  if (EFI_ERROR(Status)) return Status;
  EFI_FILE_PROTOCOL *Root = nullptr;
  Status = Instance->Volume->OpenVolume(Instance->Volume, &Root);
  if (EFI_ERROR(Status)) return Status;

  EFI_FILE_PROTOCOL *File = nullptr;
  Status = OpenEmptyCapsuleFile(Root, Instance->FileName, &File);
  if (!EFI_ERROR(Status)) {
    UINTN Written = Instance->ImageSize;
    Status = File->Write(File, &Written, Instance->Image);
    if (!EFI_ERROR(Status) && Written != Instance->ImageSize) Status = EFI_DEVICE_ERROR;
    // Bytes that did not reach the disk are not a stored capsule.
    if (!EFI_ERROR(Status)) Status = File->Flush(File);
    if (EFI_ERROR(Status)) {
      File->Delete(File);
    } else {
      ReplaceCapsuleFile(Instance, File);
    }
  }
  Root->Close(Root);
  return Status;
}

EFI_FILE_INFO *ReadFileInfo(EFI_FILE_PROTOCOL *File) {
  UINTN Size = 0;
  File->GetInfo(File, GuidArgument(EfiFileInfoGuid), &Size, nullptr);
  if (Size < offsetof(EFI_FILE_INFO, FileSize) + sizeof(UINT64)) return nullptr;
  EFI_FILE_INFO *Info = static_cast<EFI_FILE_INFO *>(AllocateBuffer(Size));
  if (Info == nullptr) return nullptr;
  if (EFI_ERROR(File->GetInfo(File, GuidArgument(EfiFileInfoGuid), &Size, Info)) ||
      Size < offsetof(EFI_FILE_INFO, FileSize) + sizeof(UINT64)) {
    FreeBuffer(Info);
    return nullptr;
  }
  return Info;
}

EFI_STATUS ReadCapsuleFile(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Volume, CHAR16 *Name, EFI_FILE_PROTOCOL **File,
                           UINT8 **Buffer, UINTN *Size) {
  if (Name[0] == 0) return EFI_INVALID_PARAMETER;
  EFI_FILE_PROTOCOL *Root = nullptr;
  EFI_STATUS Status = Volume->OpenVolume(Volume, &Root);
  if (EFI_ERROR(Status)) return Status;

  EFI_FILE_PROTOCOL *Opened = nullptr;
  Status = Root->Open(Root, &Opened, Name, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0);
  if (!EFI_ERROR(Status)) {
    EFI_FILE_INFO *Info = ReadFileInfo(Opened);
    UINT8 *Contents = nullptr;
    UINTN FileSize = 0;
    if (Info == nullptr) {
      Status = EFI_DEVICE_ERROR;
    } else {
      FileSize = Info->FileSize;
      FreeBuffer(Info);
      // An empty file is neither allocated for nor read: AllocatePool(0) may
      // give null, which would read as exhausted memory and close the file,
      // and the layout check refuses the empty image with the file open.
      if (FileSize != 0) {
        Contents = static_cast<UINT8 *>(AllocateBuffer(FileSize));
        if (Contents == nullptr) Status = EFI_OUT_OF_RESOURCES;
      }
    }
    if (!EFI_ERROR(Status) && FileSize != 0) {
      UINTN Read = FileSize;
      Status = Opened->Read(Opened, &Read, Contents);
      if (!EFI_ERROR(Status) && Read != FileSize) Status = EFI_DEVICE_ERROR;
      if (EFI_ERROR(Status)) FreeBuffer(Contents);
    }
    if (EFI_ERROR(Status)) {
      Opened->Close(Opened);
    } else {
      *File = Opened;
      EmitDebugMessage(DebugLevelError, DumpMessageFormat, Contents, DumpSize);
      *Buffer = Contents;
      *Size = FileSize;
    }
  }
  Root->Close(Root);
  return Status;
}

EFI_STATUS ReadVolumeInfo(CapsuleFileStoreInstance *Instance, EFI_FILE_SYSTEM_INFO **Info) {
  EFI_FILE_PROTOCOL *Root = nullptr;
  EFI_STATUS Status = Instance->Volume->OpenVolume(Instance->Volume, &Root);
  if (EFI_ERROR(Status)) return Status;

  constexpr UINTN Needed = offsetof(EFI_FILE_SYSTEM_INFO, FreeSpace) + sizeof(UINT64);
  UINTN Size = 0;
  Status = Root->GetInfo(Root, GuidArgument(EfiFileSystemInfoGuid), &Size, nullptr);
  // A size query that succeeds, or announces too little, cannot be trusted.
  if (Status == EFI_BUFFER_TOO_SMALL) {
    Status = Size < Needed ? EFI_DEVICE_ERROR : EFI_SUCCESS;
  } else if (!EFI_ERROR(Status)) {
    Status = EFI_DEVICE_ERROR;
  }
  EFI_FILE_SYSTEM_INFO *Buffer = nullptr;
  if (!EFI_ERROR(Status)) {
    Buffer = static_cast<EFI_FILE_SYSTEM_INFO *>(AllocateBuffer(Size));
    if (Buffer == nullptr) Status = EFI_OUT_OF_RESOURCES;
  }
  if (!EFI_ERROR(Status)) {
    Status = Root->GetInfo(Root, GuidArgument(EfiFileSystemInfoGuid), &Size, Buffer);
    if (!EFI_ERROR(Status) && Size < Needed) Status = EFI_DEVICE_ERROR;
    if (EFI_ERROR(Status)) {
      FreeBuffer(Buffer);
    } else {
      *Info = Buffer;
    }
  }
  Root->Close(Root);
  return Status;
}

#include "service/capsule_staging.h"

#include "service/hand_off_variables.h"
#include "service/service_operations.h"
#include "support/debug_message.h"
#include "support/memory.h"
#include "support/pool.h"

namespace {

constexpr UINTN DumpSize = 0x100;

UINT32 ReadUint32(const UINT8 *Bytes) {
  UINT32 Value;
  CopyMemory(&Value, Bytes, sizeof(Value));
  return Value;
}

bool StartsWithCombinedSignature(const UINT8 *Bytes, UINTN Size) {
  return Size >= sizeof(UINT32) && ReadUint32(Bytes) == CombinedCapsuleSignature;
}

UINT32 CapsuleSize(const EFI_CAPSULE_HEADER *Capsule) {
  return ReadUint32(reinterpret_cast<const UINT8 *>(Capsule) + offsetof(EFI_CAPSULE_HEADER, CapsuleImageSize));
}

// Checked before anything is allocated: a count the header byte cannot hold
// would lose capsules, and a capsule shorter than its header could not be
// listed again after the reset.
bool CapsuleListIsValid(EFI_CAPSULE_HEADER **CapsuleList, UINTN CapsuleCount) {
  if (CapsuleList == nullptr || CapsuleCount == 0 || CapsuleCount > MaximumCapsuleCount) return false;
  for (UINTN Index = 0; Index < CapsuleCount; ++Index) {
    if (CapsuleList[Index] == nullptr || CapsuleSize(CapsuleList[Index]) < sizeof(EFI_CAPSULE_HEADER)) {
      return false;
    }
  }
  return true;
}

// A lone capsule that itself begins "LSPC" gets a header too, so that it
// reads back as itself and not as a combined file.
bool NeedsCombinedHeader(EFI_CAPSULE_HEADER **CapsuleList, UINTN CapsuleCount) {
  return CapsuleCount > 1 ||
         StartsWithCombinedSignature(reinterpret_cast<const UINT8 *>(CapsuleList[0]), CapsuleSize(CapsuleList[0]));
}

// Images whose capsules were handed out stay allocated, since the consumer
// holds pointers into them; one that LoadCapsules listed nothing of goes.
VOID ReplaceImage(CapsuleFileStoreInstance *Instance, UINT8 *Image) {
  if (Instance->ImageUnlisted) FreeBuffer(Instance->Image);
  Instance->Image = Image;
  Instance->ImageUnlisted = FALSE;
}

VOID ReplaceCapsuleFile(CapsuleFileStoreInstance *Instance, EFI_FILE_PROTOCOL *File) {
  if (Instance->CapsuleFile != nullptr) Instance->CapsuleFile->Close(Instance->CapsuleFile);
  Instance->CapsuleFile = File;
}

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

// Each capsule's header and its CapsuleImageSize bytes must lie within the
// bytes read; sizes are summed in 64 bits.
bool CapsulesLieWithin(const UINT8 *Image, UINTN ImageSize, UINTN First, UINTN Count) {
  UINT64 Offset = First;
  for (UINTN Index = 0; Index < Count; ++Index) {
    if (Offset > ImageSize || ImageSize - Offset < sizeof(EFI_CAPSULE_HEADER)) return false;
    UINT32 Size = CapsuleSize(reinterpret_cast<const EFI_CAPSULE_HEADER *>(Image + Offset));
    if (Size < sizeof(EFI_CAPSULE_HEADER) || ImageSize - Offset < Size) return false;
    Offset += Size;
  }
  return true;
}

// The capsule count and the first capsule's offset of an image, once its
// whole layout has been found sound.
EFI_STATUS ListLayout(const UINT8 *Image, UINTN ImageSize, UINTN *Count, UINTN *First) {
  *Count = 1;
  *First = 0;
  if (StartsWithCombinedSignature(Image, ImageSize)) {
    if (ImageSize < sizeof(CombinedCapsuleHeader)) return EFI_VOLUME_CORRUPTED;
    *Count = Image[offsetof(CombinedCapsuleHeader, CapsuleCount)];
    *First = sizeof(CombinedCapsuleHeader);
  }
  return CapsulesLieWithin(Image, ImageSize, *First, *Count) ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED;
}

}  // namespace

EFI_STATUS CombineCapsules(UINT8 *Buffer, UINTN *Size, EFI_CAPSULE_HEADER **CapsuleList, UINTN CapsuleCount,
                           BOOLEAN WithHeader) {
  UINTN Placed = 0;
  if (WithHeader) {
    if (*Size < sizeof(CombinedCapsuleHeader)) return EFI_OUT_OF_RESOURCES;
    ZeroMemory(Buffer, sizeof(CombinedCapsuleHeader));
    CombinedCapsuleHeader *Header = reinterpret_cast<CombinedCapsuleHeader *>(Buffer);
    Header->Signature = CombinedCapsuleSignature;
    Header->Version = COMBINED_CAPSULE_VERSION;
    Header->CapsuleCount = static_cast<UINT8>(CapsuleCount);
    Placed = sizeof(CombinedCapsuleHeader);
  }
  for (UINTN Index = 0; Index < CapsuleCount; ++Index) {
    UINT32 Size32 = CapsuleSize(CapsuleList[Index]);
    if (Placed > *Size || *Size - Placed < Size32) return EFI_OUT_OF_RESOURCES;
    CopyMemory(Buffer + Placed, CapsuleList[Index], Size32);
    Placed += Size32;
  }
  *Size = Placed;
  return EFI_SUCCESS;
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

EFI_STATUS EFIAPI GetFreeSpace(CapsuleFileStoreProtocol *This, UINT64, UINT64, UINT64 *FreeSpace) {
  CapsuleFileStoreInstance *Instance = InstanceFromInterface(This);
  if (ServiceRefuses(Instance) || Instance->Volume == nullptr) return EFI_UNSUPPORTED;
  if (FreeSpace == nullptr) return EFI_INVALID_PARAMETER;
  EFI_FILE_SYSTEM_INFO *Info = nullptr;
  EFI_STATUS Status = ReadVolumeInfo(Instance, &Info);
  if (EFI_ERROR(Status)) return Status;
  *FreeSpace = Info->FreeSpace;
  FreeBuffer(Info);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SaveCapsules(CapsuleFileStoreProtocol *This, EFI_CAPSULE_HEADER **CapsuleList,
                               UINTN CapsuleCount) {
  CapsuleFileStoreInstance *Instance = InstanceFromInterface(This);
  if (ServiceRefuses(Instance) || Instance->Volume == nullptr) return EFI_UNSUPPORTED;
  if (!CapsuleListIsValid(CapsuleList, CapsuleCount)) return EFI_INVALID_PARAMETER;

  BOOLEAN WithHeader = NeedsCombinedHeader(CapsuleList, CapsuleCount);
  UINT64 ImageSize = WithHeader ? sizeof(CombinedCapsuleHeader) : 0;
  for (UINTN Index = 0; Index < CapsuleCount; ++Index) ImageSize += CapsuleSize(CapsuleList[Index]);

  UINT8 *Image = static_cast<UINT8 *>(AllocateBuffer(ImageSize));
  if (Image == nullptr) return EFI_OUT_OF_RESOURCES;
  UINTN Combined = ImageSize;
  EFI_STATUS Status = CombineCapsules(Image, &Combined, CapsuleList, CapsuleCount, WithHeader);
  if (EFI_ERROR(Status)) {
    FreeBuffer(Image);
    return Status;
  }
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
  UINTN Offset = 0;
  Status = ListLayout(Image, ImageSize, &Count, &Offset);
  if (EFI_ERROR(Status)) return Status;
  UINTN Available = *CapsuleCount;
  *CapsuleCount = Count;
  if (Count > Available) {
    Instance->ImageUnlisted = TRUE;
    return EFI_OUT_OF_RESOURCES;
  }
  for (UINTN Index = 0; Index < Count; ++Index) {
    CapsuleList[Index] = reinterpret_cast<EFI_CAPSULE_HEADER *>(Image + Offset);
    Offset += CapsuleSize(CapsuleList[Index]);
  }
  return EFI_SUCCESS;
}

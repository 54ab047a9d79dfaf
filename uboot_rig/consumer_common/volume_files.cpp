// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/consumer_common/volume_files.h"

#include "uboot_rig/consumer_common/console.h"

#pragma GCC poison std

EFI_STATUS FindOwnVolume(EFI_HANDLE ImageHandle, EFI_BOOT_SERVICES *Boot, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL **Volume) {
  VOID *Interface = nullptr;
  EFI_STATUS Status = Boot->HandleProtocol(ImageHandle, GuidArgument(EfiLoadedImageProtocolGuid), &Interface);
  if (EFI_ERROR(Status)) return Status;
  EFI_HANDLE Device = static_cast<EFI_LOADED_IMAGE_PROTOCOL *>(Interface)->DeviceHandle;
  Status = Boot->HandleProtocol(Device, GuidArgument(EfiSimpleFileSystemProtocolGuid), &Interface);
  if (EFI_ERROR(Status)) return Status;
  *Volume = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *>(Interface);
  return EFI_SUCCESS;
}

namespace {

EFI_STATUS OpenOwnVolume(EFI_HANDLE ImageHandle, EFI_BOOT_SERVICES *Boot, EFI_FILE_PROTOCOL **Root) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Volume = nullptr;
  EFI_STATUS Status = FindOwnVolume(ImageHandle, Boot, &Volume);
  if (EFI_ERROR(Status)) return Status;
  return Volume->OpenVolume(Volume, Root);
}

EFI_STATUS QueryFileSize(EFI_FILE_PROTOCOL *File, EFI_BOOT_SERVICES *Boot, UINTN *Size) {
  UINTN InfoSize = 0;
  EFI_STATUS Status = File->GetInfo(File, GuidArgument(EfiFileInfoGuid), &InfoSize, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(Status) ? Status : EFI_DEVICE_ERROR;
  VOID *Info = nullptr;
  Status = Boot->AllocatePool(EfiLoaderData, InfoSize, &Info);
  if (EFI_ERROR(Status)) return Status;
  Status = File->GetInfo(File, GuidArgument(EfiFileInfoGuid), &InfoSize, Info);
  if (!EFI_ERROR(Status)) *Size = static_cast<EFI_FILE_INFO *>(Info)->FileSize;
  Boot->FreePool(Info);
  return Status;
}

EFI_STATUS ReadWholeFile(EFI_FILE_PROTOCOL *File, EFI_BOOT_SERVICES *Boot, VOID **Buffer, UINTN *Size) {
  EFI_STATUS Status = QueryFileSize(File, Boot, Size);
  if (EFI_ERROR(Status)) return Status;
  Status = Boot->AllocatePool(EfiLoaderData, *Size, Buffer);
  if (EFI_ERROR(Status)) return Status;
  UINTN Read = *Size;
  Status = File->Read(File, &Read, *Buffer);
  if (!EFI_ERROR(Status) && Read != *Size) Status = EFI_END_OF_FILE;
  if (EFI_ERROR(Status)) Boot->FreePool(*Buffer);
  return Status;
}

bool FileOpens(EFI_FILE_PROTOCOL *Root, const CHAR16 *FileName) {
  EFI_FILE_PROTOCOL *File = nullptr;
  if (EFI_ERROR(Root->Open(Root, &File, const_cast<CHAR16 *>(FileName), EFI_FILE_MODE_READ, 0))) return false;
  File->Close(File);
  return true;
}

VOID PrintVolume(EFI_HANDLE Handle, EFI_BOOT_SERVICES *Boot, const CHAR16 *FileName) {
  VOID *Interface = nullptr;
  EFI_FILE_PROTOCOL *Root = nullptr;
  if (EFI_ERROR(Boot->HandleProtocol(Handle, GuidArgument(EfiSimpleFileSystemProtocolGuid), &Interface))) return;
  auto *Volume = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *>(Interface);
  if (EFI_ERROR(Volume->OpenVolume(Volume, &Root))) {
    PrintText(u"does not open");
    return;
  }
  PrintText(FileOpens(Root, FileName) ? u"holds " : u"without ");
  PrintText(FileName);
  Root->Close(Root);
}

}  // namespace

EFI_STATUS PrintVolumes(EFI_BOOT_SERVICES *Boot, const CHAR16 *FileName) {
  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  EFI_STATUS Status =
      Boot->LocateHandleBuffer(ByProtocol, GuidArgument(EfiSimpleFileSystemProtocolGuid), nullptr, &Count, &Handles);
  if (EFI_ERROR(Status)) return Status;
  for (UINTN Index = 0; Index < Count; ++Index) {
    PrintText(u"INFO volume ");
    PrintDecimal(Index + 1);
    PrintText(u": ");
    PrintVolume(Handles[Index], Boot, FileName);
    EndLine();
  }
  Boot->FreePool(Handles);
  return EFI_SUCCESS;
}

EFI_STATUS ReadOwnVolumeFile(EFI_HANDLE ImageHandle, EFI_BOOT_SERVICES *Boot, const CHAR16 *FileName,
                             VOID **Buffer, UINTN *Size) {
  EFI_FILE_PROTOCOL *Root = nullptr;
  EFI_STATUS Status = OpenOwnVolume(ImageHandle, Boot, &Root);
  if (EFI_ERROR(Status)) return Status;
  EFI_FILE_PROTOCOL *File = nullptr;
  Status = Root->Open(Root, &File, const_cast<CHAR16 *>(FileName), EFI_FILE_MODE_READ, 0);
  if (!EFI_ERROR(Status)) {
    Status = ReadWholeFile(File, Boot, Buffer, Size);
    File->Close(File);
  }
  Root->Close(Root);
  return Status;
}

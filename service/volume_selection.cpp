// SPDX-License-Identifier: BSD-2-Clause
#include "service/volume_selection.h"

#include "devpath/text_to_device_path.h"
#include "include/capsule_file_store/formats.h"
#include "platform/firmware_tables.h"
#include "service/capsule_file_store.h"
#include "support/debug_message.h"
#include "support/format_engine.h"
#include "support/memory.h"
#include "support/pool.h"

namespace {

constexpr UINTN DumpSize = 0x30;

// The volume filter: the converted path and the bytes a volume's path must
// begin with (the path without its End node).
struct VolumeFilter {
  EFI_DEVICE_PATH_PROTOCOL *Path;
  UINTN Size;
};

bool MatchesFilter(const VolumeFilter &Filter, const EFI_DEVICE_PATH_PROTOCOL *DevicePath) {
  if (Filter.Path == nullptr) return true;
  if (Filter.Size == 0) return false;
  EmitDebugMessage(DebugLevelError, DumpMessageFormat, DevicePath, DumpSize);
  EmitDebugMessage(DebugLevelError, DumpMessageFormat, Filter.Path, DumpSize);
  UINTN PathSize = MeasureDevicePath(DevicePath) - EndNodeLength;
  return PathSize >= Filter.Size && CompareBytes(DevicePath, Filter.Path, Filter.Size) == 0;
}

// Formats the time-based name of a new capsule file into the name buffer. A
// failing clock leaves the time zero, so the name is still well formed.
VOID FormatNewFileName(CHAR16 *NameBuffer) {
  EFI_TIME Time;
  ZeroMemory(&Time, sizeof(Time));
  gRuntimeServices->GetTime(&Time, nullptr);
  ZeroMemory(NameBuffer, FileNameBufferSize);
  FormatUcs2ToBuffer(NameBuffer, FileNameBufferSize, CAPSULE_FILE_NAME_FORMAT_UTF16, static_cast<UINT32>(Time.Hour),
                     static_cast<UINT32>(Time.Minute), static_cast<UINT32>(Time.Second));
}

// Opens the capsule file the request needs on an open root directory and
// closes it again; for a new file the creation stays.
EFI_STATUS ProbeCapsuleFile(VolumeSearch Search, EFI_FILE_PROTOCOL *Root, CHAR16 *NameBuffer) {
  UINT64 Mode = EFI_FILE_MODE_READ;
  if (Search == VolumeSearch::NewFile) {
    FormatNewFileName(NameBuffer);
    Mode = EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  }
  EFI_FILE_PROTOCOL *File = nullptr;
  EFI_STATUS Status = Root->Open(Root, &File, NameBuffer, Mode, 0);
  if (!EFI_ERROR(Status)) File->Close(File);
  return Status;
}

// The volume of Handle when it qualifies, else null.
EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *QualifyingVolume(EFI_HANDLE Handle, VolumeSearch Search, const VolumeFilter &Filter,
                                                  CHAR16 *NameBuffer) {
  VOID *Volume = nullptr;
  VOID *DevicePath = nullptr;
  if (EFI_ERROR(gBootServices->HandleProtocol(Handle, GuidArgument(EfiSimpleFileSystemProtocolGuid), &Volume)) ||
      EFI_ERROR(gBootServices->HandleProtocol(Handle, GuidArgument(EfiDevicePathProtocolGuid), &DevicePath))) {
    return nullptr;
  }
  const EFI_DEVICE_PATH_PROTOCOL *Path = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(DevicePath);
  if (!CheckDevicePath(Path) || !MatchesFilter(Filter, Path)) return nullptr;

  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *FileSystem = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *>(Volume);
  EFI_FILE_PROTOCOL *Root = nullptr;
  if (EFI_ERROR(FileSystem->OpenVolume(FileSystem, &Root))) return nullptr;
  EFI_STATUS Status = ProbeCapsuleFile(Search, Root, NameBuffer);
  if (EFI_ERROR(Root->Close(Root)) || EFI_ERROR(Status)) return nullptr;
  return FileSystem;
}

}  // namespace

EFI_STATUS SelectVolume(VolumeSearch Search, const CHAR16 *FilterText, CHAR16 *NameBuffer,
                        EFI_SIMPLE_FILE_SYSTEM_PROTOCOL **Volume) {
  VolumeFilter Filter = {nullptr, 0};
  if (FilterText != nullptr) {
    if (EFI_ERROR(ConvertTextToDevicePath(FilterText, &Filter.Path))) return EFI_INVALID_PARAMETER;
    UINTN Measured = MeasureDevicePath(Filter.Path);
    Filter.Size = Measured > EndNodeLength ? Measured - EndNodeLength : 0;
  }
  if (Search == VolumeSearch::NewFile) ZeroMemory(NameBuffer, FileNameBufferSize);

  EFI_STATUS Status = EFI_NOT_FOUND;
  UINTN HandleCount = 0;
  EFI_HANDLE *Handles = nullptr;
  if (!EFI_ERROR(gBootServices->LocateHandleBuffer(ByProtocol, GuidArgument(EfiSimpleFileSystemProtocolGuid),
                                                   nullptr, &HandleCount, &Handles))) {
    for (UINTN Index = 0; Index < HandleCount; ++Index) {
      EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Found = QualifyingVolume(Handles[Index], Search, Filter, NameBuffer);
      if (Found != nullptr) {
        *Volume = Found;
        Status = EFI_SUCCESS;
        break;
      }
    }
    FreeBuffer(Handles);
  }
  if (Filter.Path != nullptr) FreeBuffer(Filter.Path);
  return Status;
}

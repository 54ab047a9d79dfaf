// Moving capsules between memory and the capsule file on the selected volume.
#pragma once

#include "include/capsule_file_store/formats.h"
#include "service/capsule_file_store.h"

constexpr UINT32 CombinedCapsuleSignature = COMBINED_CAPSULE_SIGNATURE;
constexpr UINTN MaximumCapsuleCount = CAPSULE_FILE_MAX_CAPSULES;

// The operations SaveCapsules, LoadCapsules and GetFreeSpace are declared
// with the others in service_operations.h; these are their steps.

// Lays the capsules out in Buffer (*Size bytes on entry, the image size on
// return): behind a CombinedCapsuleHeader when WithHeader, else the one
// capsule alone. EFI_OUT_OF_RESOURCES when they do not fit.
EFI_STATUS CombineCapsules(UINT8 *Buffer, UINTN *Size, EFI_CAPSULE_HEADER **CapsuleList, UINTN CapsuleCount,
                           BOOLEAN WithHeader);

// Withdraws a hand-off record that names the file, then opens (creating) the
// file, replaces its content with the image and flushes it; the file stays
// open in CapsuleFile.
EFI_STATUS WriteCapsuleFile(CapsuleFileStoreInstance *Instance);

// Opens the named file for reading and writing and reads it whole into a new
// pool buffer (none for an empty file: *Buffer is then null); the file is
// left open in *File.
EFI_STATUS ReadCapsuleFile(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Volume, CHAR16 *Name, EFI_FILE_PROTOCOL **File,
                           UINT8 **Buffer, UINTN *Size);

// The file's EFI_FILE_INFO in a new pool buffer, or null when it cannot be read
// or is too short to hold FileSize.
EFI_FILE_INFO *ReadFileInfo(EFI_FILE_PROTOCOL *File);

// The volume's EFI_FILE_SYSTEM_INFO in a new pool buffer.
EFI_STATUS ReadVolumeInfo(CapsuleFileStoreInstance *Instance, EFI_FILE_SYSTEM_INFO **Info);

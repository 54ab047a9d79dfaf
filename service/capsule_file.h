// SPDX-License-Identifier: BSD-2-Clause
// The capsule file on the selected volume: writing an image into it, reading
// it back whole, and the file and volume information the staging needs.
#pragma once

#include "service/capsule_file_store.h"

// Makes File the instance's open capsule file, closing the one before.
VOID ReplaceCapsuleFile(CapsuleFileStoreInstance *Instance, EFI_FILE_PROTOCOL *File);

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

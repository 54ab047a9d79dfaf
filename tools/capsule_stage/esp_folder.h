// SPDX-License-Identifier: BSD-2-Clause
// The volume that takes the capsule file: the mounted EFI system partition,
// found at the usual mount points, or the folder that --esp names. The
// firmware looks for the file in the root directory of a FAT volume, so the
// folder must be both: the root of the file system mounted there, and FAT.
#pragma once

#include <string>

#include "tools/capsule_stage/file_io.h"

// Opens the ESP. A named folder (Named not empty) must be the root of a FAT
// file system unless Force is given; otherwise the first of /efi, /boot/efi
// and /boot, where a running Linux mounts it, that is the root of a FAT file
// system and holds an EFI folder.
std::string OpenEsp(SystemCalls &Os, const std::string &Named, bool Force, Folder *Esp);

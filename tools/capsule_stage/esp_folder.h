// SPDX-License-Identifier: BSD-2-Clause
// The volume that takes the capsule file: the mounted EFI system partition,
// found at the usual mount points, or the folder that --esp names.
#pragma once

#include <string>

#include "tools/capsule_stage/file_io.h"

// Opens the ESP. A named folder (Named not empty) must be on a FAT file
// system, the only kind the firmware is sure to read, unless Force is given;
// otherwise the first of /efi, /boot/efi and /boot, where a running Linux
// mounts it, that is on FAT and holds an EFI folder.
std::string OpenEsp(SystemCalls &Os, const std::string &Named, bool Force, Folder *Esp);

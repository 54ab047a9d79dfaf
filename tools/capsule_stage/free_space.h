// SPDX-License-Identifier: BSD-2-Clause
// Whether the ESP has room for a staging. The previous staging's file stays
// until the new one is committed, so a restage needs room for both images
// at once; the leftovers of earlier runs are removed first, so their room
// counts as free.
#pragma once

#include <string>
#include <vector>

#include "tools/capsule_stage/check_line.h"
#include "tools/capsule_stage/pending_staging.h"
#include "tools/capsule_stage/staged_files.h"

// A binding line: it passes when the image fits, with a cluster of slack for
// the folder, and fails saying what is needed, what is free and what cancel
// would free.
CheckLine CheckFreeSpace(SystemCalls &Os, const Folder &Esp, uint64_t ImageSize, const std::vector<Leftover> &Leftovers,
                         const PendingStaging &Previous);

// "512 bytes", "1.5 kB", "20.0 MB", "4.2 GB": decimal units, as df -H and
// fwupdmgr print them.
std::string SizeText(uint64_t Bytes);

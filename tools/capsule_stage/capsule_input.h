// SPDX-License-Identifier: BSD-2-Clause
// The capsules to stage, read from their files and laid out by the driver's
// own capsule image code, so that the file is the one SaveCapsules writes.
#pragma once

#include <string>
#include <vector>

#include "tools/capsule_stage/file_io.h"

// Refuses more capsules than the combined header counts, a file that is not
// a regular file, one shorter than a capsule header, and one whose
// CapsuleImageSize is not its size; each refusal names the file.
std::string BuildCapsuleImage(SystemCalls &Os, const std::vector<std::string> &Paths, std::vector<UINT8> *Image);

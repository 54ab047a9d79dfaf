// SPDX-License-Identifier: BSD-2-Clause
// The capsules to stage. Each file is checked from its size and its header
// alone, held open from the checks to the copy, so that what is copied is
// what was checked, and copied into the image in pieces: the memory the
// tool uses does not grow with the capsules.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "tools/capsule_stage/file_io.h"

struct CapsuleSource {
  explicit CapsuleSource(SystemCalls &Os) : File(Os) {}

  std::string Path;
  Descriptor File;  // positioned just behind the header
  EFI_CAPSULE_HEADER Header;
};

struct CapsuleSet {
  std::deque<CapsuleSource> Capsules;
  std::vector<UINT8> Head;  // what comes before the first capsule: the combined header, or nothing
  uint64_t ImageSize;
};

// The largest image a FAT file and the record's 32-bit ImageSize both hold.
constexpr uint64_t MaximumImageSize = 0xFFFFFFFF;

// Opens and checks the capsules, laid out as the driver's capsule image code
// lays them out. Refuses more capsules than the combined header counts, a
// file that is not a regular file, one shorter than a capsule header, one
// whose CapsuleImageSize is not its size, and an image larger than
// MaximumImageSize; each refusal names the file or the sizes.
std::string OpenCapsules(SystemCalls &Os, const std::vector<std::string> &Paths, CapsuleSet *Set);

// Whether each capsule's path still names the file held open, as it was:
// the checks read it by its path. Empty, or which changed.
std::string CheckUnchanged(SystemCalls &Os, const CapsuleSet &Set);

// Writes the image to Fd, shown as Shown: the head, then each capsule piece
// by piece. A capsule that ends early (it changed since it was checked) is a
// failure, as is any failed call; the message names what failed.
std::string WriteImage(SystemCalls &Os, CapsuleSet *Set, int Fd, const std::string &Shown);

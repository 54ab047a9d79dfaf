// SPDX-License-Identifier: BSD-2-Clause
// What a capsule file holds, walked by the driver's own capsule image code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/uefi_types.h"

struct ListedCapsule {
  size_t Offset;
  UINT32 Size;
  EFI_GUID Guid;
};

struct CapsuleListing {
  bool Combined;                        // begins "LSPC"
  UINT8 Version;                        // of the combined header
  size_t DeclaredCount;                 // the header's count, or 1
  std::vector<ListedCapsule> Capsules;  // those that lie within the file
  std::string Fault;                    // why the layout is not sound; empty when it is
  size_t TrailingBytes;                 // after the last capsule of a sound layout
};

// Walks the capsules as LoadCapsules does: every header and every capsule's
// CapsuleImageSize bytes must lie within the file, and no capsule may be
// shorter than its header.
CapsuleListing ListCapsules(const std::vector<UINT8> &File);

// Makes the image's bytes from Offset, Length of them, readable before the
// walk reads them.
using ImageLoader = std::function<void(size_t Offset, size_t Length)>;

// The same walk over an image of Size bytes of which only the headers it
// reads need be there: Load is asked for the combined header and each
// capsule header in turn, so a listing reads no capsule's contents.
CapsuleListing ListCapsules(const UINT8 *Image, size_t Size, const ImageLoader &Load);

// The listed capsules as a JSON array of objects with offset, size and guid.
std::string CapsulesJson(const CapsuleListing &Listing);

// The listing in lines: the layout, each capsule's offset, size and GUID,
// the fault, and bytes behind the last capsule of a sound layout.
std::vector<std::string> DescribeListing(const CapsuleListing &Listing);

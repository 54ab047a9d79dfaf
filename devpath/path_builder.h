// SPDX-License-Identifier: BSD-2-Clause
// A device path grown in place, for building a path node by node: each node is
// checked once, as it is appended, and the buffer grows geometrically, so a
// path of many nodes costs time linear in its size. Appending gives the same
// bytes and the same refusals as AppendNodeToPath on the path built so far.
#pragma once

#include "devpath/text_to_device_path.h"

struct PathBuilder {
  UINT8 *Bytes;    // the path, End Entire node included
  UINTN Size;      // bytes in use, End Entire node included
  UINTN Capacity;  // bytes allocated
};

// Starts the empty path.
//   EFI_SUCCESS, EFI_OUT_OF_RESOURCES
EFI_STATUS StartPath(PathBuilder *Builder);

// Appends one node in front of the End Entire node.
//   EFI_SUCCESS            appended (an End Entire node of 4 bytes adds nothing)
//   EFI_INVALID_PARAMETER  the node would make the path invalid; path unchanged
//   EFI_OUT_OF_RESOURCES   the buffer could not grow; path unchanged
EFI_STATUS AppendNodeInPlace(PathBuilder *Builder, const EFI_DEVICE_PATH_PROTOCOL *Node);

// Hands the path to the caller; the builder holds nothing afterwards.
EFI_DEVICE_PATH_PROTOCOL *FinishPath(PathBuilder *Builder);

// Releases the path; the builder holds nothing afterwards.
VOID DiscardPath(PathBuilder *Builder);

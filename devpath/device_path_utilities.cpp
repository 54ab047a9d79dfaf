// SPDX-License-Identifier: BSD-2-Clause
// Measuring, checking, joining and reading device paths.
#include "devpath/text_to_device_path.h"

#include "devpath/node_fields.h"
#include "devpath/packed_node_table.h"
#include "devpath/path_builder.h"
#include "support/memory.h"
#include "support/pool.h"

namespace {

// Walks binary device paths node by node to validate and size them, and builds new paths by
// copying nodes in front of a fresh or copied End Entire node. Sizes come from one walk, so a path
// that breaks a rule is refused before anything is allocated. One-shot joins and appends allocate
// an exact result, while a PathBuilder grows a single buffer: StartPath first, then
// AppendNodeInPlace, then FinishPath to keep the bytes or DiscardPath to free them.
constexpr UINTN InitialPathCapacity = 64;

// The rules for a node in front of the End Entire node. A File Path node must
// hold at least its NUL character, so that its last two bytes are text.
BOOLEAN CheckInnerNode(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  UINT16 Length = NodeLength(Node);
  // The header alone takes 4 bytes, and a length of 0 would keep the walk on the same node
  // forever.
  if (Length < 4) return FALSE;
  if (Node->Type != MEDIA_DEVICE_PATH || Node->SubType != MEDIA_FILEPATH_DP) return TRUE;
  const UINT8 *Bytes = NodeBytes(Node);
  // With a length of 4 the last two bytes would be the length field itself, so the size test has
  // to come first.
  return Length >= 6 && Bytes[Length - 2] == 0 && Bytes[Length - 1] == 0;
}

// Walks a path to its End Entire node; FALSE at the first rule it breaks.
BOOLEAN WalkDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path, UINTN *Size) {
  if (Path == nullptr) return FALSE;
  UINT64 Total = 0;
  const EFI_DEVICE_PATH_PROTOCOL *Node = Path;
  // End This Instance nodes do not stop the walk; they pass as inner nodes, so the size covers all
  // instances.
  while (!IsEndEntire(Node)) {
    if (!CheckInnerNode(Node)) return FALSE;
    // The total plus the End node must still fit a 64-bit size.
    if (NodeLength(Node) > ~0ULL - EndNodeLength - Total) return FALSE;
    Total += NodeLength(Node);
    Node = NextNode(Node);
  }
  if (NodeLength(Node) != EndNodeLength) return FALSE;
  *Size = Total + EndNodeLength;
  return TRUE;
}

// The bytes that appending Node adds in front of the End node: an End Entire
// node of 4 bytes ends the appended path at once and adds nothing.
BOOLEAN MeasureAppendedNode(const EFI_DEVICE_PATH_PROTOCOL *Node, UINTN *Added) {
  if (IsEndEntire(Node)) {
    *Added = 0;
    // Any other length is refused, as WalkDevicePath refuses it at the end of a path.
    return NodeLength(Node) == EndNodeLength;
  }
  if (!CheckInnerNode(Node)) return FALSE;
  *Added = NodeLength(Node);
  return TRUE;
}

EFI_STATUS CopyDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path, EFI_DEVICE_PATH_PROTOCOL **Copy) {
  UINTN Size = MeasureDevicePath(Path);
  // Zero can only mean a refused path, since the smallest valid one is its 4-byte End node.
  if (Size == 0) return EFI_INVALID_PARAMETER;
  *Copy = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(AllocateCopy(Size, Path));
  return *Copy == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

}  // namespace

BOOLEAN CheckDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  UINTN Size = 0;
  return WalkDevicePath(Path, &Size);
}

UINTN MeasureDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  UINTN Size = 0;
  return WalkDevicePath(Path, &Size) ? Size : 0;
}

EFI_STATUS JoinDevicePaths(const EFI_DEVICE_PATH_PROTOCOL *First, const EFI_DEVICE_PATH_PROTOCOL *Second,
                           EFI_DEVICE_PATH_PROTOCOL **Joined) {
  if (Joined == nullptr) return EFI_INVALID_PARAMETER;
  *Joined = nullptr;
  if (First == nullptr) return CopyDevicePath(Second != nullptr ? Second : &EndEntireTemplate, Joined);
  if (Second == nullptr) return CopyDevicePath(First, Joined);
  UINTN FirstSize = MeasureDevicePath(First);
  UINTN SecondSize = MeasureDevicePath(Second);
  if (FirstSize == 0 || SecondSize == 0) return EFI_INVALID_PARAMETER;
  // Cannot wrap, because a nonzero size is at least 4. Paths of 16 and 10 bytes keep 12 of the
  // first and give 22.
  UINTN Kept = FirstSize - EndNodeLength;
  if (SecondSize > ~0ULL - Kept) return EFI_INVALID_PARAMETER;
  UINT8 *Bytes = static_cast<UINT8 *>(AllocateBuffer(Kept + SecondSize));
  if (Bytes == nullptr) return EFI_OUT_OF_RESOURCES;
  CopyMemory(Bytes, First, Kept);
  CopyMemory(Bytes + Kept, Second, SecondSize);
  *Joined = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Bytes);
  return EFI_SUCCESS;
}

EFI_STATUS AppendNodeToPath(const EFI_DEVICE_PATH_PROTOCOL *Path, const EFI_DEVICE_PATH_PROTOCOL *Node,
                            EFI_DEVICE_PATH_PROTOCOL **Appended) {
  if (Appended == nullptr) return EFI_INVALID_PARAMETER;
  *Appended = nullptr;
  if (Path == nullptr) Path = &EndEntireTemplate;
  if (Node == nullptr) return CopyDevicePath(Path, Appended);
  UINTN PathSize = MeasureDevicePath(Path);
  UINTN Added = 0;
  if (PathSize == 0 || !MeasureAppendedNode(Node, &Added)) return EFI_INVALID_PARAMETER;
  if (Added > ~0ULL - PathSize) return EFI_INVALID_PARAMETER;
  UINTN Kept = PathSize - EndNodeLength;
  // PathSize already counts the End node, so only the node's own bytes are added.
  UINT8 *Bytes = static_cast<UINT8 *>(AllocateBuffer(PathSize + Added));
  if (Bytes == nullptr) return EFI_OUT_OF_RESOURCES;
  CopyMemory(Bytes, Path, Kept);
  CopyMemory(Bytes + Kept, Node, Added);
  CopyMemory(Bytes + Kept + Added, &EndEntireTemplate, EndNodeLength);
  *Appended = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Bytes);
  return EFI_SUCCESS;
}

EFI_STATUS StartPath(PathBuilder *Builder) {
  Builder->Bytes = static_cast<UINT8 *>(AllocateBuffer(InitialPathCapacity));
  if (Builder->Bytes == nullptr) return EFI_OUT_OF_RESOURCES;
  CopyMemory(Builder->Bytes, &EndEntireTemplate, EndNodeLength);
  Builder->Size = EndNodeLength;
  Builder->Capacity = InitialPathCapacity;
  return EFI_SUCCESS;
}

EFI_STATUS AppendNodeInPlace(PathBuilder *Builder, const EFI_DEVICE_PATH_PROTOCOL *Node) {
  UINTN Added = 0;
  if (!MeasureAppendedNode(Node, &Added)) return EFI_INVALID_PARAMETER;
  if (Added > ~0ULL - Builder->Size) return EFI_INVALID_PARAMETER;
  UINTN Needed = Builder->Size + Added;
  if (Needed > Builder->Capacity) {
    UINTN Capacity = Builder->Capacity <= ~0ULL / 2 ? 2 * Builder->Capacity : Needed;
    if (Capacity < Needed) Capacity = Needed;
    UINT8 *Grown = static_cast<UINT8 *>(ReallocateBuffer(Builder->Size, Capacity, Builder->Bytes));
    if (Grown == nullptr) return EFI_OUT_OF_RESOURCES;
    Builder->Bytes = Grown;
    Builder->Capacity = Capacity;
  }
  UINT8 *End = Builder->Bytes + Builder->Size - EndNodeLength;
  CopyMemory(End, Node, Added);
  // A node of byte fields: the End node is one store, not a call.
  *reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(End + Added) = EndEntireTemplate;
  Builder->Size = Needed;
  return EFI_SUCCESS;
}

// Passes ownership of the buffer to the caller and empties the builder, so a later DiscardPath
// frees nothing. StartPath must run again before another append.
EFI_DEVICE_PATH_PROTOCOL *FinishPath(PathBuilder *Builder) {
  EFI_DEVICE_PATH_PROTOCOL *Path = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Builder->Bytes);
  Builder->Bytes = nullptr;
  Builder->Size = 0;
  Builder->Capacity = 0;
  return Path;
}

VOID DiscardPath(PathBuilder *Builder) {
  EFI_DEVICE_PATH_PROTOCOL *Path = FinishPath(Builder);
  if (Path != nullptr) FreeBuffer(Path);
}

// The result points into Path and is not a separate allocation, so it must not be freed and lasts
// only as long as Path.
EFI_DEVICE_PATH_PROTOCOL *PciNodeBelowRootBridge(EFI_DEVICE_PATH_PROTOCOL *Path) {
  if (!HoldsFixedFieldsOf(Path, PciRootRow)) return nullptr;
  EFI_DEVICE_PATH_PROTOCOL *Next = NextNode(Path);
  return HoldsFixedFieldsOf(Next, PciRow) ? Next : nullptr;
}

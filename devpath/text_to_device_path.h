// SPDX-License-Identifier: BSD-2-Clause
// Conversion of text device paths ("PciRoot(0)/Pci(0x1F,0x2)") into binary
// device paths, and the path utilities it rests on. The devpath tool prints
// binary paths back as text (tools/devpath/device_path_to_text.h).
//
// Every path and node handed out is new boot-services pool memory owned by the
// receiver, who releases it with FreePool (FreeBuffer). Inputs are never
// modified or released. A path is a sequence of nodes closed by the End Entire
// node 7F FF 04 00; instances are separated by End This Instance nodes
// 7F 01 04 00.
#pragma once

#include "platform/uefi_protocols.h"
#include "platform/uefi_types.h"

constexpr UINT64 EndNodeLength = 4;

// Every end node is a copy of this one; an End This Instance node has its
// subtype changed.
constexpr EFI_DEVICE_PATH_PROTOCOL EndEntireTemplate = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}};

// --- Conversions -------------------------------------------------------------

// Converts a whole text device path, of one or more instances.
//   EFI_SUCCESS            *Path is a new path, at worst the empty path
//   EFI_INVALID_PARAMETER  null Path, null or empty Text, or a node that would
//                          make the path invalid; *Path is null
//   EFI_BAD_BUFFER_SIZE    a node would be longer than 65535 bytes; *Path is null
//   EFI_OUT_OF_RESOURCES   an allocation failed; *Path is null
// Text that ends inside parentheses ends the path before that node.
EFI_STATUS ConvertTextToDevicePath(const CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Path);

// Converts the text of one node.
//   EFI_SUCCESS            *Node is a new node without an End node, or null
//                          when Text is empty or its parser builds none by rule
//   EFI_INVALID_PARAMETER  null Text or Node; *Node is null
//   EFI_BAD_BUFFER_SIZE    the node would be longer than 65535 bytes; *Node is null
//   EFI_OUT_OF_RESOURCES   an allocation failed; *Node is null
EFI_STATUS ConvertTextToDeviceNode(const CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// --- Path utilities ----------------------------------------------------------

// Size of a path in bytes, its End Entire node included; 0 for a null path or
// one that fails CheckDevicePath.
UINTN MeasureDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path);

// TRUE when, up to the first End Entire node, every node is at least 4 bytes
// long, every File Path node is at least 6 bytes long and ends in a NUL
// character, the running size cannot overflow, and the End Entire node is 4
// bytes long. FALSE for a null path.
BOOLEAN CheckDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path);

// A new path: First without its End Entire node, then the whole of Second.
// A null path stands for the empty path.
//   EFI_SUCCESS            *Joined is the new path
//   EFI_INVALID_PARAMETER  null Joined or a given path fails CheckDevicePath
//   EFI_OUT_OF_RESOURCES   the allocation failed
EFI_STATUS JoinDevicePaths(const EFI_DEVICE_PATH_PROTOCOL *First, const EFI_DEVICE_PATH_PROTOCOL *Second,
                           EFI_DEVICE_PATH_PROTOCOL **Joined);

// A new path: Path (null: the empty path) followed by Node (null: nothing).
//   EFI_SUCCESS            *Appended is the new path
//   EFI_INVALID_PARAMETER  null Appended, Path invalid, or Node would make the
//                          result invalid
//   EFI_OUT_OF_RESOURCES   the allocation failed
EFI_STATUS AppendNodeToPath(const EFI_DEVICE_PATH_PROTOCOL *Path, const EFI_DEVICE_PATH_PROTOCOL *Node,
                            EFI_DEVICE_PATH_PROTOCOL **Appended);

// The value of a node's length field.
inline UINT16 NodeLength(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  return static_cast<UINT16>(Node->Length[0] | (Node->Length[1] << 8));
}

// The node that follows Node in its path.
inline const EFI_DEVICE_PATH_PROTOCOL *NextNode(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<const UINT8 *>(Node) + NodeLength(Node));
}
inline EFI_DEVICE_PATH_PROTOCOL *NextNode(EFI_DEVICE_PATH_PROTOCOL *Node) {
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<UINT8 *>(Node) + NodeLength(Node));
}

inline BOOLEAN IsEndEntire(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  return Node->Type == END_DEVICE_PATH_TYPE && Node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE;
}

// The PCI node right after a PCI root bridge node (an ACPI node of the HID
// PNP0A03) at the start of Path; null when Path does not begin so.
EFI_DEVICE_PATH_PROTOCOL *PciNodeBelowRootBridge(EFI_DEVICE_PATH_PROTOCOL *Path);

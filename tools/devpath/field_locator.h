// SPDX-License-Identifier: BSD-2-Clause
// Binary nodes read field by field, by the node table's layouts: which layout
// describes a node, where each of its fields stands, and the one-line
// description of a node made from them (devpath --explain).
#pragma once

#include <string>
#include <vector>

#include "devpath/node_keyword_table.h"
#include "platform/uefi_protocols.h"

// What a node is shown as: its name and the layout of its fields.
struct NodeView {
  std::string Name;
  NodeLayout Layout;
};

// The view of a node: the row of its Vendor GUID, else the first row of its
// type and subtype; generic rows name none. False for a node that no row and
// no keywordless node describes.
bool FindView(const EFI_DEVICE_PATH_PROTOCOL *Node, NodeView *View);

// Where one field of a node stands.
struct FieldSpan {
  const NodeField *Field;
  size_t Offset;  // from the node's start
  size_t Size;    // the bytes it takes, its closing zero byte included
  bool Missing;   // the node ends before the field (or, for text, before its first byte)
};

// Every field of Layout in a node of Length bytes, in the layout's order. A
// field that follows a missing one is missing too.
std::vector<FieldSpan> LocateFields(const NodeLayout &Layout, const UINT8 *Bytes, size_t Length);

// A field's value as --explain shows it ("0x1F", a GUID, quoted text), or
// "(missing)".
std::string FieldValue(const FieldSpan &Span, const UINT8 *Bytes);

// TRUE when Bytes hold whole nodes, each at least a header long and within
// them, the last and only that one an End Entire node, and the path is valid
// for the converter. A path given from outside is walked so before any use.
bool IsWholePath(const std::vector<UINT8> &Bytes);

// The GUID stored at Bytes, in the EFI_GUID layout.
EFI_GUID GuidAt(const UINT8 *Bytes);

// What --explain shows of a node: its name ("Unknown" without a layout),
// type, subtype, length, and each field by name and value as FieldValue
// gives it; a node without a layout has one field Data (its data bytes, or
// "(none)"), and bytes beyond the last field follow as a field Extra.
struct NodeExplanation {
  std::string Name;
  UINT8 Type;
  UINT8 SubType;
  size_t Length;
  std::vector<std::pair<std::string, std::string>> Fields;
};
NodeExplanation ExplainNodeFields(const EFI_DEVICE_PATH_PROTOCOL *Node);

// "Pci 01/01 length 6: Function=0x02 Device=0x1F": the node's name, type,
// subtype and length, then each field by name and value. A node of a type
// and subtype without a layout shows its data bytes; a node too short for a
// field shows that field as missing, and bytes beyond the last field follow
// as extra bytes. Only the node's own Length bytes are read.
std::string ExplainNode(const EFI_DEVICE_PATH_PROTOCOL *Node);

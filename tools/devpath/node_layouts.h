// The field layouts of the device path nodes that the converter builds, and
// the one-line description of a binary node made from them.
#pragma once

#include <string>

#include "platform/uefi_protocols.h"

// "Pci 01/01 length 6: Function=0x02 Device=0x1F": the node's name, type,
// subtype and length, then each field by name and value. A node of a type
// and subtype without a layout shows its data bytes; a node too short for a
// field shows that field as missing, and bytes beyond the last field follow
// as extra bytes. Only the node's own Length bytes are read.
std::string ExplainNode(const EFI_DEVICE_PATH_PROTOCOL *Node);

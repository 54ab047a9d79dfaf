// SPDX-License-Identifier: BSD-2-Clause
// Device path bytes for the simulator and its tests: measuring a path given
// by pointer, and building paths from nodes.
#pragma once

#include <initializer_list>
#include <vector>

#include "devpath/text_to_device_path.h"
#include "platform/uefi_protocols.h"

bool IsEndNode(const EFI_DEVICE_PATH_PROTOCOL *Node);

// The bytes of Path up to and including its first end node. A node shorter
// than its header ends the walk: what came before it is returned.
std::vector<UINT8> DevicePathBytes(const EFI_DEVICE_PATH_PROTOCOL *Path);

// One node: its header (the length counts the header) followed by Data.
std::vector<UINT8> DevicePathNode(UINT8 Type, UINT8 SubType, std::initializer_list<UINT8> Data = {});

// The nodes back to back, closed by the End Entire node 7F FF 04 00.
std::vector<UINT8> DevicePath(std::initializer_list<std::vector<UINT8>> Nodes);

// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/device_path_bytes.h"

bool IsEndNode(const EFI_DEVICE_PATH_PROTOCOL *Node) { return Node->Type == END_DEVICE_PATH_TYPE; }

std::vector<UINT8> DevicePathBytes(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  std::vector<UINT8> Bytes;
  const UINT8 *Cursor = reinterpret_cast<const UINT8 *>(Path);
  for (;;) {
    const auto *Node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Cursor);
    UINT16 Length = NodeLength(Node);
    if (Length < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return Bytes;
    Bytes.insert(Bytes.end(), Cursor, Cursor + Length);
    // An end node of another subtype is copied and the walk goes on, so a path of several
    // instances comes back whole.
    if (IsEndNode(Node) && Node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE) return Bytes;
    Cursor += Length;
  }
}

std::vector<UINT8> DevicePathNode(UINT8 Type, UINT8 SubType, std::initializer_list<UINT8> Data) {
  UINTN Length = sizeof(EFI_DEVICE_PATH_PROTOCOL) + Data.size();
  // The length is stored low byte first: 8 data bytes give 12, stored as 0C 00.
  std::vector<UINT8> Node = {Type, SubType, static_cast<UINT8>(Length), static_cast<UINT8>(Length >> 8)};
  Node.insert(Node.end(), Data);
  return Node;
}

std::vector<UINT8> DevicePath(std::initializer_list<std::vector<UINT8>> Nodes) {
  std::vector<UINT8> Path;
  for (const auto &Node : Nodes) Path.insert(Path.end(), Node.begin(), Node.end());
  std::vector<UINT8> End = DevicePathNode(END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE);
  Path.insert(Path.end(), End.begin(), End.end());
  return Path;
}

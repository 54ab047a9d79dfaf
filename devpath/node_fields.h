// SPDX-License-Identifier: BSD-2-Clause
// Private to devpath/: byte-level access to device path node fields. Node
// fields stand at any byte offset, so every multi-byte field is written and
// read one byte at a time, with no alignment assumption; little-endian but for
// the reversed writer.
#pragma once

#include "devpath/text_to_device_path.h"

inline UINT8 *NodeBytes(EFI_DEVICE_PATH_PROTOCOL *Node) { return reinterpret_cast<UINT8 *>(Node); }
inline const UINT8 *NodeBytes(const EFI_DEVICE_PATH_PROTOCOL *Node) { return reinterpret_cast<const UINT8 *>(Node); }

// Stores the low Width bytes of Value from Offset on, low byte first.
inline VOID WriteLittleEndian(EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, UINT64 Value, UINTN Width) {
  UINT8 *Bytes = NodeBytes(Node) + Offset;
  // A field is a few bytes wide: an unrolled loop would only add its tests.
#pragma clang loop unroll(disable)
  for (; Width != 0; --Width, Value >>= 8) *Bytes++ = static_cast<UINT8>(Value);
}

inline VOID WriteUint8(EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, UINT64 Value) {
  WriteLittleEndian(Node, Offset, Value, 1);
}
inline VOID WriteUint16(EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, UINT64 Value) {
  WriteLittleEndian(Node, Offset, Value, 2);
}
inline VOID WriteUint32(EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, UINT64 Value) {
  WriteLittleEndian(Node, Offset, Value, 4);
}

// Stores Value most significant byte first, as the Fibre Channel Ex, SAS Ex
// and iSCSI nodes carry their 64-bit identifiers.
inline VOID WriteReversedUint64(EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, UINT64 Value) {
  UINT8 *Bytes = NodeBytes(Node) + Offset;
  for (UINTN Index = 0; Index < 8; ++Index) Bytes[Index] = static_cast<UINT8>(Value >> (8 * (7 - Index)));
}

// Copies Count UCS-2 characters as 8-bit characters (the low byte of each).
inline VOID WriteNarrowText(EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, const CHAR16 *Text, UINT64 Count) {
  UINT8 *Bytes = NodeBytes(Node) + Offset;
  for (UINT64 Index = 0; Index < Count; ++Index) Bytes[Index] = static_cast<UINT8>(Text[Index]);
}

// Copies Count UCS-2 characters as two little-endian bytes each.
inline VOID WriteWideText(EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, const CHAR16 *Text, UINT64 Count) {
  for (UINT64 Index = 0; Index < Count; ++Index) WriteUint16(Node, Offset + 2 * Index, Text[Index]);
}

inline VOID SetNodeLength(EFI_DEVICE_PATH_PROTOCOL *Node, UINT16 Length) { WriteUint16(Node, 2, Length); }

// The low Width bytes from Offset on as a number, low byte first.
inline UINT64 ReadLittleEndian(const EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, UINTN Width) {
  const UINT8 *Bytes = NodeBytes(Node) + Offset;
  UINT64 Value = 0;
  for (UINTN Index = 0; Index < Width; ++Index) Value |= static_cast<UINT64>(Bytes[Index]) << (8 * Index);
  return Value;
}

// SPDX-License-Identifier: BSD-2-Clause
// The rules of the Hardware (type 1) and ACPI (type 2) nodes that their
// layouts cannot state: the compressed EISA identifiers and the _ADR list.
#include "devpath/node_parsing.h"
#include "support/text_readers.h"

namespace {

constexpr UINT64 AdrValueSize = 4;

// Number of _ADR values before the first empty parameter.
UINT64 CountAdrValues(const CHAR16 *Text) {
  UINT64 Count = 0;
  while (*Text != 0 && *Text != u',') {
    ++Count;
    while (*Text != 0 && *Text != u',') ++Text;
    if (*Text == u',') ++Text;
  }
  return Count;
}

}  // namespace

UINT32 ParseEisaIdText(const CHAR16 *Text) {
  UINT32 Letters = 0;
  for (UINTN Index = 0; Index < 3; ++Index) {
    // A missing letter counts 0 and leaves no number after it.
    if (Text[Index] == 0) return Letters << (5 * (3 - Index));
    Letters = (Letters << 5) | (Text[Index] & 0x1F);
  }
  UINT64 Product = 0;
  ScanHex(Text + 3, nullptr, &Product);
  return static_cast<UINT32>((Product & 0xFFFF) << 16) | Letters;
}

EFI_STATUS BuildAcpiAdrNode(const PackedRow &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  // Counted first, so the node is built once at its full length.
  UINT64 Count = CountAdrValues(Text);
  if (Count == 0) Count = 1;
  EFI_STATUS Status = CreateDeviceNode(Row.Type, Row.SubType, Row.Length + AdrValueSize * Count, Node);
  if (EFI_ERROR(Status)) return Status;
  // The values follow the node's fixed part, its header.
  for (UINT64 Index = 0; Index < Count; ++Index) {
    WriteUint32(*Node, Row.Length + AdrValueSize * Index, TextToNumber(NextParameter(&Text)));
  }
  return EFI_SUCCESS;
}

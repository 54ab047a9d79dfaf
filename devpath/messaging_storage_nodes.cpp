// SPDX-License-Identifier: BSD-2-Clause
// The rules of the Messaging (type 3) storage nodes that their layouts cannot
// state: the SAS device topology word and the NVMe EUI-64.
#include "devpath/node_parsing.h"
#include "support/text_readers.h"

namespace {

constexpr UINTN Eui64Size = 8;

// The next '-'-separated segment at *Cursor, cut in place; empty once the
// segments have run out.
CHAR16 *NextSegment(CHAR16 **Cursor) {
  CHAR16 *Start = *Cursor;
  CHAR16 *Character = Start;
  while (*Character != 0 && *Character != u'-') ++Character;
  if (*Character == u'-') {
    *Character = 0;
    ++Character;
  }
  *Cursor = Character;
  return Start;
}

}  // namespace

UINT16 EncodeSasTopology(const CHAR16 *DeviceType, const CHAR16 *Location, const CHAR16 *Connection,
                         const CHAR16 *DriveBay) {
  UINT64 Kind = 0;
  if (!FindWord(SasTopologyWords[SasDeviceTypeWords], DeviceType, &Kind)) {
    return static_cast<UINT16>(TextToNumber(DeviceType));
  }
  if (Kind == NoTopologyDevice) return 0;
  // Bits 0-3: 1 for a device without bay information, 2 with the bay (its
  // number less one) in bits 8-15.
  UINT16 Bay = static_cast<UINT16>(TextToNumber(DriveBay));
  UINT16 Word = Bay == 0 ? 0x0001 : static_cast<UINT16>(0x0002 | (((Bay - 1) & 0xFF) << 8));
  if (Kind == SataDevice) Word |= 0x0010;
  Word |= static_cast<UINT16>((WordValue(SasTopologyWords[SasLocationWords], Location) & 0x1) << 5);
  Word |= static_cast<UINT16>((WordValue(SasTopologyWords[SasConnectionWords], Connection) & 0x3) << 6);
  return Word;
}

UINT64 ParseEui64Text(CHAR16 *Text) {
  UINT64 Value = 0;
  for (UINTN Segment = 0; Segment < Eui64Size; ++Segment) {
    Value = (Value << 8) | (ParseHexValue(NextSegment(&Text)) & 0xFF);
  }
  return Value;
}

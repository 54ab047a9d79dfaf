// SPDX-License-Identifier: BSD-2-Clause
// Private to devpath/: what the node parsers share. The helpers with which a
// parser creates its node, splits its parameter text and reads numbers and
// words from it; the builder that makes a node from its row's layout; and the
// few parsers and field rules that a layout cannot state. Every parser builds
// from a packed row (packed_node_table.h), with the statuses of NodeParser
// (node_keyword_table.h); the readable rows' parsers build from their packed
// rows.
#pragma once

#include "devpath/node_fields.h"
#include "devpath/node_keyword_table.h"
#include "devpath/packed_node_table.h"
#include "support/text_readers.h"

// A node's length field has 16 bits; a longer node is refused, never shortened.
constexpr UINT64 MaxNodeLength = 0xFFFF;

// --- Helpers -----------------------------------------------------------------

// A new node of Length bytes, zero but for its header. The length is taken in
// 64 bits so that every parser's size computation is checked here.
//   EFI_SUCCESS            *Node is the new node
//   EFI_INVALID_PARAMETER  Length below 4 or null Node
//   EFI_BAD_BUFFER_SIZE    Length above 65535
//   EFI_OUT_OF_RESOURCES   the allocation failed
EFI_STATUS CreateDeviceNode(UINT8 Type, UINT8 SubType, UINT64 Length, EFI_DEVICE_PATH_PROTOCOL **Node);

// The next ','-separated parameter at *Cursor, cut in place; the cursor moves
// past the ','. Once the parameters run out it gives empty texts. Never null.
inline CHAR16 *NextParameter(CHAR16 **Cursor) {
  CHAR16 *Start = *Cursor;
  CHAR16 *Character = Start;
  while (*Character != 0 && *Character != u',') ++Character;
  if (*Character == u',') {
    *Character = 0;
    *Cursor = Character + 1;
  } else {
    *Cursor = Character;
  }
  return Start;
}

// TRUE when a number text is hexadecimal: after spaces and '0's an 'x' or 'X'.
inline BOOLEAN HasHexPrefix(const CHAR16 *Text) {
  if (Text == nullptr) return FALSE;
  while (*Text == u' ') ++Text;
  while (*Text == u'0') ++Text;
  return *Text == u'x' || *Text == u'X';
}

// The number in Text: hexadecimal after a 0x prefix, decimal otherwise; 0 when
// there is no digit, all ones on overflow. Reading stops at the first
// non-digit and never passes the NUL. Inline, as most fields are numbers (and
// NextParameter, as each field's text is one).
inline UINT64 TextToNumber(const CHAR16 *Text) {
  // The scanners leave Value alone for a text they refuse, which thus reads 0.
  UINT64 Value = 0;
  if (HasHexPrefix(Text)) {
    ScanHex(Text, nullptr, &Value);
  } else {
    ScanDecimal(Text, nullptr, &Value);
  }
  return Value;
}

// The same number as TextToNumber, for the 64-bit fields.
UINT64 TextToNumber64(const CHAR16 *Text);

// TRUE when Text is one of Words (see WordTable); *Value is then that word's
// value, and is left alone otherwise.
BOOLEAN FindWord(const WordTable &Words, const CHAR16 *Text, UINT64 *Value);

// The value of the word that Text is, else what Words gives for other text.
UINT64 WordValue(const WordTable &Words, const CHAR16 *Text);

// Stores the GUID text at Offset in the EFI_GUID layout; a text that the GUID
// reader rejects leaves the 16 bytes as they were.
VOID StoreGuidText(EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, const CHAR16 *Text);

// A node of type Type from the parameters "subtype,data": data as hexadecimal
// digit pairs (an odd last digit ignored; any non-digit leaves the data zero).
// Statuses as NodeParser.
EFI_STATUS ParseGenericNode(UINT8 Type, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// A File Path node holding the whole text and its NUL, unchanged.
// Statuses as NodeParser.
EFI_STATUS ParseFilePathNode(const CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// --- The layout builder ------------------------------------------------------

// The parser of every row whose layout says all: the node of Row, as long as
// its fixed part and the texts of its text-sized fields need, with every field
// of its layout read from its parameter.
EFI_STATUS BuildLayoutNode(const PackedRow &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// --- Generic nodes (Path, HardwarePath, AcpiPath, Msg, MediaPath, BbsPath) ---

// "Path(type,subtype,data)": the generic node with the type from the text.
EFI_STATUS BuildPathNode(const PackedRow &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// "HardwarePath(subtype,data)" and the like: the generic node of Row's type.
EFI_STATUS BuildTypedGenericNode(const PackedRow &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// --- Hardware and ACPI ----------------------------------------------------------

// The 32-bit compressed EISA identifier of a text such as PNP0A03: three
// letters of 5 bits each, then a hexadecimal product number. A text shorter
// than three characters counts its missing letters 0 and has no number.
UINT32 ParseEisaIdText(const CHAR16 *Text);

// The HID PNP<Product>: the letters P, N, P and the product number.
constexpr UINT32 PnpId(UINT16 Product) { return (static_cast<UINT32>(Product) << 16) | 0x41D0; }

// "AcpiAdr(value,...)": one 4-byte _ADR value per parameter up to the first
// empty one; no parameter gives the one value 0.
EFI_STATUS BuildAcpiAdrNode(const PackedRow &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// --- Media -------------------------------------------------------------------

// The Hard Drive node's signature (16 bytes at Offset) as the partition format
// that the signature type's word gives asks: the number's low 32 bits for MBR,
// the GUID for GPT, else none.
VOID StoreHdSignature(EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, const WordTable &PartitionFormats,
                      const CHAR16 *SignatureType, const CHAR16 *Signature);

// --- Messaging: storage and bus -------------------------------------------------

// The 16-bit SAS device topology word of the "SAS" and "SasEx" nodes from the
// device type, location, connection and drive bay texts. Device type
// "NoTopology" gives 0 and a type other than "SATA" or "SAS" gives its number;
// in both cases the other texts are not read. Returns no status: every text
// gives a word.
UINT16 EncodeSasTopology(const CHAR16 *DeviceType, const CHAR16 *Location, const CHAR16 *Connection,
                         const CHAR16 *DriveBay);

// The EUI-64 of an NVMe namespace from its text "01-02-...-08" as the number
// whose little-endian bytes the node stores: the first segment is its most
// significant byte. A missing segment gives 0; text after the eighth is ignored.
UINT64 ParseEui64Text(CHAR16 *Text);

// --- Messaging: network ------------------------------------------------------

// The iSCSI login option bits of the header digest, data digest and
// authentication texts; each is set only by its exact word.
UINT16 IscsiLoginOptions(const CHAR16 *HeaderDigest, const CHAR16 *DataDigest, const CHAR16 *Authentication);

// "Dns(address,...)": all IPv4 or all IPv6 addresses, as the first '.' or ':'
// of the text decides. EFI_SUCCESS with no node for a text without parameters.
EFI_STATUS BuildDnsNode(const PackedRow &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// --- The readable rows' parsers ----------------------------------------------

// Each builds the node of its row's packed form with the parser above of the
// same name: the rows of NodeKeywordTable name them (and so their NodeRule).
EFI_STATUS ParseLayoutNode(const NodeKeyword &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParsePathNode(const NodeKeyword &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseTypedGenericNode(const NodeKeyword &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseAcpiAdrNode(const NodeKeyword &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseDnsNode(const NodeKeyword &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

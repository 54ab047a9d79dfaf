// SPDX-License-Identifier: BSD-2-Clause
// The node table: each of the 86 node keywords in one row, with the node it
// builds and that node's field layout. This is the table's readable form, the
// one the devpath tool names nodes and shows their fields by; the converter
// reads the packed form that the compiler makes of it (packed_node_table.h),
// so a keyword, its node type, subtype and length stand in its row alone.
// Adding a keyword is one row, its layout and, only where its rules are
// special, one parser.
#pragma once

#include "platform/uefi_protocols.h"
#include "platform/uefi_types.h"

// How a field's bytes hold its value (and so how devpath --explain shows it).
enum class FieldKind : UINT8 {
  Number,      // little-endian unsigned number of Width bytes
  Guid,        // EFI_GUID layout
  Bytes,       // Width bytes as they stand
  Ipv4,        // 4 address bytes in written order
  Ipv6,        // 16 address bytes in written order
  AsciiFixed,  // Width 8-bit characters, zero-padded
  AsciiEnd,    // 8-bit characters up to a zero byte; a field that follows it starts after that byte
  AsciiRest,   // 8-bit characters to the end of the node
  Ucs2Rest,    // UCS-2 characters to the end of the node
  NumberList,  // Width-byte numbers to the end of the node
  DnsList,     // 16-byte addresses to the end of the node; byte 4 tells IPv4 (0) or IPv6
  BytesRest,   // the remaining bytes
};

// How the keyword's text writes a field, and so how the converter reads it.
// Numbers without digits read as 0; a value is kept to the field's width.
enum class FieldText : UINT8 {
  None,               // not written: the field holds the fixed value or GUID of its Data
  Decimal,            // a number, usually written in decimal (0x makes it hexadecimal)
  Hex,                // a number, usually written in hexadecimal after 0x
  HexOrAllOnes,       // as Hex; an empty parameter stands for all ones (any)
  HexDigits,          // hexadecimal digits, with or without 0x
  ReversedHex,        // as Hex, stored most significant byte first
  EisaId,             // a compressed EISA identifier such as PNP0A03
  OptionalEisaId,     // as EisaId; empty or beginning with '0' for none (0)
  Guid,               // 8-4-4-4-12; a malformed GUID leaves the field zero
  Word,               // one of the Data's words, or what they say for any other text
  Ipv4,               // a dotted address; a malformed one leaves the field zero
  Ipv6,               // an IPv6 address; a malformed one leaves the field zero
  HexBytes,           // hexadecimal digit pairs, first pair first; a non-digit leaves the field zero
  Characters,         // text, each character stored as Kind says
  QuotedCharacters,   // as Characters, without a pair of enclosing double quotes
  FittedCharacters,   // as Characters, cut to what the 16-bit node length can hold
  MacAddress,         // as HexBytes, MacAddressSize bytes by the interface type (the next
                      // parameter)
  HdSignature,        // as the partition format that the signature type (the parameter
                      // before) gives by the Data's words says: its number for MBR, a GUID
                      // for GPT, else nothing
  SasTopology,        // device type, location, connection and drive bay: four parameters,
                      // the first three with the words of SasTopologyWords
  Eui64,              // up to eight '-'-separated hexadecimal bytes, the first stored last
  IscsiLoginOptions,  // header digest, data digest and authentication: three parameters,
                      // each giving the bits of its words in IscsiLoginWords
  EachParameter,      // one value per parameter from this one on, as the keyword's parser reads
  AddressFamily,      // 1 when the text's first '.' or ':' is a ':', else 0
};

// A word of a field's text and the value it stands for.
struct ParameterWord {
  const CHAR16 *Word;
  UINT64 Value;
};

// The words of a field. A word matches the whole parameter, letter case
// included, or with ByFirstCharacter the parameter's first character alone.
// Any other text reads as a number, or gives Other when OtherIsFixed.
struct WordTable {
  const ParameterWord *Words;
  UINT8 Count;
  BOOLEAN ByFirstCharacter;
  BOOLEAN OtherIsFixed;
  UINT64 Other;
};

template <UINTN Count>
constexpr WordTable WordsOrNumber(const ParameterWord (&Words)[Count]) {
  return {Words, static_cast<UINT8>(Count), FALSE, FALSE, 0};
}
template <UINTN Count>
constexpr WordTable WordsOrFixed(const ParameterWord (&Words)[Count], UINT64 Other) {
  return {Words, static_cast<UINT8>(Count), FALSE, TRUE, Other};
}
template <UINTN Count>
constexpr WordTable FirstCharactersOrNumber(const ParameterWord (&Words)[Count]) {
  return {Words, static_cast<UINT8>(Count), TRUE, FALSE, 0};
}

// The offset of a field that starts right after the field before it.
constexpr UINT16 FollowsPrevious = 0xFFFF;

// What a field's Text needs beside the parameter, one of three by the field:
// the value a fixed field holds (FieldText::None), the GUID when that field is
// a FieldKind::Guid, or the words of FieldText::Word and FieldText::HdSignature
// (for SasTopology and IscsiLoginOptions the first of one table per parameter).
union FieldData {
  UINT64 Value;
  const EFI_GUID *Guid;
  const WordTable *Words;
  constexpr FieldData(UINT64 FixedValue) : Value(FixedValue) {}
  constexpr FieldData(const EFI_GUID *FixedGuid) : Guid(FixedGuid) {}
  constexpr FieldData(const WordTable *FieldWords) : Words(FieldWords) {}
};

// One field of a node: where it stands, how its bytes hold it and how the
// keyword's text writes it.
struct NodeField {
  const CHAR8 *Name;
  UINT16 Offset;    // from the node's start, or FollowsPrevious
  UINT16 Width;     // bytes; 0 for a field that runs to a zero byte or to the node's end
  FieldKind Kind;
  FieldText Text;
  UINT8 Parameter;  // its position in the text, from 1; 0 when not written
  UINT8 Requires;   // read only when this parameter is written too; 0: always read
  FieldData Data;
};
static_assert(sizeof(NodeField) == 24, "NodeField stays small: the table is resident in the driver");

// The first and the last parameter that a field reads: the Hard Drive
// signature reads its signature type before it, the composite fields the
// parameters after their own, a field read only with another that one too.
// A list (FieldText::EachParameter) reads every parameter from its own on.
constexpr UINT8 FirstParameterOf(const NodeField &Field) {
  return Field.Text == FieldText::HdSignature ? static_cast<UINT8>(Field.Parameter - 1) : Field.Parameter;
}
constexpr UINT8 LastParameterOf(const NodeField &Field) {
  switch (Field.Text) {
    case FieldText::MacAddress:
      return static_cast<UINT8>(Field.Parameter + 1);
    case FieldText::IscsiLoginOptions:
      return static_cast<UINT8>(Field.Parameter + 2);
    case FieldText::SasTopology:
      return static_cast<UINT8>(Field.Parameter + 3);
    default:
      return Field.Parameter > Field.Requires ? Field.Parameter : Field.Requires;
  }
}

// The GUID that a field fixes, or null.
constexpr const EFI_GUID *FixedGuidOf(const NodeField &Field) {
  return Field.Text == FieldText::None && Field.Kind == FieldKind::Guid ? Field.Data.Guid : nullptr;
}

struct NodeLayout {
  const NodeField *Fields;
  UINT8 Count;
};

// The most parameters that a layout reads.
constexpr UINT8 MaxNodeParameters = 8;

enum class NodeShape : UINT8 {
  Fixed,     // Length is the node's length
  Variable,  // Length is the fixed part, before the text-sized fields and with the zero
             // bytes that end texts
  Generic,   // the text gives the subtype ("Path": the type too) and the data
};

struct NodeKeyword;

// Builds one node from the parameter text of Row's keyword (the characters
// between its parentheses), a private writable copy that the parser may cut
// in place.
//   EFI_SUCCESS            *Node is the new node, or null when the text by rule
//                          gives no node
//   EFI_BAD_BUFFER_SIZE    the node would be longer than 65535 bytes; *Node is null
//   EFI_OUT_OF_RESOURCES   an allocation failed; *Node is null
// Malformed parameters are never reported: they read as 0 or leave fields zero.
using NodeParser = EFI_STATUS (*)(const NodeKeyword &Row, CHAR16 *Parameters, EFI_DEVICE_PATH_PROTOCOL **Node);

struct NodeKeyword {
  const CHAR16 *Keyword;  // matches only when directly followed by '('
  UINT8 Type;             // 0 for "Path", whose text gives it
  UINT8 SubType;          // 0 for a generic node, whose text gives it
  NodeShape Shape;
  UINT16 Length;
  NodeParser Parser;
  NodeLayout Layout;      // in the order of the node's bytes
};

// The rows in order of node type, then subtype.
extern const NodeKeyword *const NodeKeywordTable;
extern const UINTN NodeKeywordCount;

// The bytes of a MAC address field (FieldText::MacAddress) that its text
// fills: 6 for the Ethernet interface types 0 and 1, else the whole field.
// For a NodeField and for its packed form alike.
template <typename AnyField>
constexpr UINTN MacAddressSize(const AnyField &Field, UINT64 InterfaceType) {
  return InterfaceType <= 1 ? 6 : Field.Width;
}

// The partition formats of the Hard Drive node that decide how its signature
// reads (FieldText::HdSignature).
constexpr UINT64 MbrPartitionFormat = 0x01;
constexpr UINT64 GptPartitionFormat = 0x02;

// The words of the SAS device topology parameters that have words, in text
// order: the device type (its values name the kind of topology), the location
// and the connection. The fourth, the drive bay, is a number.
enum SasDeviceType : UINT64 { NoTopologyDevice, SasDevice, SataDevice };
enum SasTopologyParameter : UINTN { SasDeviceTypeWords, SasLocationWords, SasConnectionWords, SasTopologyWordCount };
extern const WordTable SasTopologyWords[SasTopologyWordCount];

// The words of the iSCSI header digest, data digest and authentication, each
// giving its login option bits; any other text gives none.
enum IscsiLoginParameter : UINTN { HeaderDigestWords, DataDigestWords, AuthenticationWords, IscsiLoginWordCount };
extern const WordTable IscsiLoginWords[IscsiLoginWordCount];

// Nodes that no keyword builds: the File Path node, which the converter makes
// of text that no keyword matches, and the end nodes.
struct KeywordlessNode {
  const CHAR16 *Name;
  UINT8 Type;
  UINT8 SubType;
  NodeLayout Layout;
};

extern const KeywordlessNode KeywordlessNodes[];
extern const UINTN KeywordlessNodeCount;

// TRUE when Node has the type and subtype of Row, a row of NodeKeywordTable,
// and holds each field that Row's keyword fixes (FieldText::None) with its
// value, within the node's length.
BOOLEAN HoldsFixedFieldsOf(const EFI_DEVICE_PATH_PROTOCOL *Node, const NodeKeyword &Row);

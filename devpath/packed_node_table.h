// SPDX-License-Identifier: BSD-2-Clause
// Private to devpath/: the node table in the form the converter reads, which
// the compiler packs from NodeKeywordTable (node_keyword_table.cpp). A packed
// field is eight bytes and holds no pointer: its fixed value, GUID or words
// stand in tables of their own, and the rows' keywords, in one run of
// characters, are found by a hash of their characters. The field names and
// the pointers of the readable form stay out of it, so the driver image,
// whose linker keeps only what is reached, carries the packed form alone.
#pragma once

#include "devpath/node_keyword_table.h"

// How a row's node is built: from its layout, or by the parser of a rule that
// a layout cannot state. One for each parser of the readable rows.
enum class NodeRule : UINT8 { Layout, Path, TypedGeneric, AcpiAdr, Dns };

// The Offset of a packed field that starts right after the field before it.
constexpr UINT8 PackedFollowsPrevious = 0xFF;

struct PackedField {
  UINT8 Offset;  // from the node's start, or PackedFollowsPrevious
  UINT8 Width;
  FieldKind Kind;
  FieldText Text;
  UINT8 Parameter;
  UINT8 Requires;
  UINT16 Data;  // where its Data stands: in Values, Guids or Words, as FieldData says
};
static_assert(sizeof(PackedField) == 8, "a packed field is eight bytes");

struct PackedRow {
  UINT16 Keyword;     // its characters' offset in PackedTable.Keywords
  UINT16 FirstField;  // its first field's index in PackedTable.Fields
  UINT8 FieldCount;
  UINT8 Parameters;   // the last parameter that a field reads, at most MaxNodeParameters
  UINT8 Type;
  UINT8 SubType;
  UINT16 Length;
  NodeShape Shape;
  NodeRule Rule;
};

// The slots of the keyword look-up: each row stands in the first free slot
// from its keyword's, by the hash of its characters.
constexpr UINTN KeywordSlotCount = 256;

constexpr UINT32 KeywordHash(UINT32 Hash, CHAR16 Character) { return Hash * 31 + Character; }

constexpr UINTN KeywordSlotOf(UINT32 Hash) { return (Hash * 0x9E3779B1u) >> 24; }

// A slot of the keyword look-up: the keyword that stands there, so that the
// look-up compares it before it reads the row.
struct KeywordSlot {
  UINT16 Keyword;  // the row's Keyword
  UINT8 Row;       // the row's index + 1; 0 for a free slot
};

struct PackedNodeTable {
  const PackedRow *Rows;            // in the order of NodeKeywordTable
  const KeywordSlot *KeywordSlots;  // KeywordSlotCount of them
  const PackedField *Fields;
  const UINT32 *Values;
  const EFI_GUID *Guids;
  const WordTable *const *Words;
  const CHAR16 *Keywords;           // each row's keyword, then a NUL
};

extern const PackedNodeTable PackedTable;

// The rows that code outside the table refers to.
extern const PackedRow &PciRootRow;
extern const PackedRow &PciRow;

// The packed form of Row, a row of NodeKeywordTable.
const PackedRow &PackedRowOf(const NodeKeyword &Row);

inline const PackedField *FieldsOf(const PackedRow &Row) { return PackedTable.Fields + Row.FirstField; }

// What a field's Data holds (see FieldData), for the fields that have it.
inline UINT32 FixedValueOf(const PackedField &Field) { return PackedTable.Values[Field.Data]; }
inline const EFI_GUID *FixedGuidOf(const PackedField &Field) {
  return Field.Text == FieldText::None && Field.Kind == FieldKind::Guid ? PackedTable.Guids + Field.Data : nullptr;
}
inline const WordTable &WordsOf(const PackedField &Field) { return *PackedTable.Words[Field.Data]; }

// TRUE when Text's first Length characters are Keyword.
constexpr BOOLEAN IsKeyword(const CHAR16 *Text, UINTN Length, const CHAR16 *Keyword) {
  for (UINTN Index = 0; Index < Length; ++Index) {
    if (Text[Index] != Keyword[Index]) return FALSE;
  }
  return Keyword[Length] == 0;
}

// TRUE when Node has Row's type and subtype and holds each field that Row's
// keyword fixes (FieldText::None) with its value, within the node's length.
BOOLEAN HoldsFixedFieldsOf(const EFI_DEVICE_PATH_PROTOCOL *Node, const PackedRow &Row);

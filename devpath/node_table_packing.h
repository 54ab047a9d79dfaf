// SPDX-License-Identifier: BSD-2-Clause
// Private to the node table (node_keyword_table.cpp): how the compiler packs
// the readable rows into the converter's form (packed_node_table.h). Every
// function here runs at compile time only.
#pragma once

#include "devpath/node_parsing.h"
#include "devpath/packed_node_table.h"

// The readable row's parser for each packed rule.
constexpr NodeParser RuleParsers[] = {ParseLayoutNode, ParsePathNode, ParseTypedGenericNode, ParseAcpiAdrNode,
                                      ParseDnsNode};

constexpr NodeRule RuleOf(const NodeKeyword &Row) {
  UINT8 Rule = 0;
  while (RuleParsers[Rule] != Row.Parser) ++Rule;  // a parser without a rule stops the compiler
  return static_cast<NodeRule>(Rule);
}

// Which of the packed tables holds a field's Data, by the member of FieldData
// that the field fills.
enum class DataTable : UINT8 { None, Values, Guids, Words };

constexpr DataTable DataTableOf(const NodeField &Field) {
  if (FixedGuidOf(Field) != nullptr) return DataTable::Guids;
  if (Field.Text == FieldText::None) return DataTable::Values;
  switch (Field.Text) {
    case FieldText::Word:
    case FieldText::HdSignature:
    case FieldText::SasTopology:
    case FieldText::IscsiLoginOptions:
      return DataTable::Words;
    default:
      return DataTable::None;
  }
}

// How many entries the packed tables take for Rows.
struct PackedCounts {
  UINTN Rows, Fields, Values, Guids, Words, Characters;
};

constexpr UINTN KeywordLength(const CHAR16 *Keyword) {
  UINTN Length = 0;
  while (Keyword[Length] != 0) ++Length;
  return Length;
}

template <UINTN RowCount>
constexpr PackedCounts CountsOf(const NodeKeyword (&Rows)[RowCount]) {
  PackedCounts Counts = {RowCount, 0, 0, 0, 0, 0};
  for (const NodeKeyword &Row : Rows) {
    Counts.Characters += KeywordLength(Row.Keyword) + 1;
    for (UINT8 Index = 0; Index < Row.Layout.Count; ++Index) {
      ++Counts.Fields;
      DataTable Table = DataTableOf(Row.Layout.Fields[Index]);
      Counts.Values += Table == DataTable::Values;
      Counts.Guids += Table == DataTable::Guids;
      Counts.Words += Table == DataTable::Words;
    }
  }
  return Counts;
}

// The packed tables themselves, sized by CountsOf; PackedNodeTable points
// into them.
template <UINTN Rows, UINTN Fields, UINTN Values, UINTN Guids, UINTN Words, UINTN Characters>
struct PackedStorage {
  PackedRow Row[Rows];
  KeywordSlot Slot[KeywordSlotCount];
  PackedField Field[Fields];
  UINT32 Value[Values];
  EFI_GUID Guid[Guids];
  const WordTable *Word[Words];
  CHAR16 Keyword[Characters];
};

// The last parameter that any field of a layout reads.
constexpr UINT8 LastParameterOf(const NodeLayout &Layout) {
  UINT8 Last = 0;
  for (UINT8 Index = 0; Index < Layout.Count; ++Index) {
    UINT8 Field = LastParameterOf(Layout.Fields[Index]);
    if (Field > Last) Last = Field;
  }
  return Last;
}

// TRUE when every row and field fits its packed form: offsets, widths and
// indices in their bytes, fixed values in 32 bits, and each parameter that a
// layout reads within MaxNodeParameters.
template <UINTN RowCount>
constexpr bool PacksWhole(const NodeKeyword (&Rows)[RowCount]) {
  PackedCounts Counts = CountsOf(Rows);
  if (RowCount >= 0xFF || RowCount >= KeywordSlotCount) return false;
  if (Counts.Fields > 0xFFFF || Counts.Characters > 0xFFFF) return false;
  for (const NodeKeyword &Row : Rows) {
    if (Row.Layout.Count > 0 && Row.Parser == ParseLayoutNode && LastParameterOf(Row.Layout) > MaxNodeParameters) {
      return false;
    }
    for (UINT8 Index = 0; Index < Row.Layout.Count; ++Index) {
      const NodeField &Field = Row.Layout.Fields[Index];
      bool OffsetFits = Field.Offset == FollowsPrevious || Field.Offset < PackedFollowsPrevious;
      bool ValueFits = DataTableOf(Field) != DataTable::Values || Field.Data.Value <= 0xFFFFFFFF;
      if (!OffsetFits || Field.Width > 0xFF || !ValueFits) return false;
    }
  }
  return true;
}

constexpr UINT32 KeywordHashOf(const CHAR16 *Keyword) {
  UINT32 Hash = 0;
  for (; *Keyword != 0; ++Keyword) Hash = KeywordHash(Hash, *Keyword);
  return Hash;
}

// Places row Index in the first free slot from its keyword's.
template <typename Storage>
constexpr void PlaceKeyword(Storage &Packed, UINTN Index, const CHAR16 *Keyword) {
  UINTN Slot = KeywordSlotOf(KeywordHashOf(Keyword));
  while (Packed.Slot[Slot].Row != 0) Slot = (Slot + 1) % KeywordSlotCount;
  Packed.Slot[Slot] = {Packed.Row[Index].Keyword, static_cast<UINT8>(Index + 1)};
}

template <typename Storage, UINTN RowCount>
constexpr Storage Pack(const NodeKeyword (&Rows)[RowCount]) {
  Storage Packed{};
  PackedCounts Next = {0, 0, 0, 0, 0, 0};
  for (const NodeKeyword &Row : Rows) {
    Packed.Row[Next.Rows++] = {static_cast<UINT16>(Next.Characters), static_cast<UINT16>(Next.Fields),
                               Row.Layout.Count, LastParameterOf(Row.Layout), Row.Type, Row.SubType, Row.Length,
                               Row.Shape, RuleOf(Row)};
    PlaceKeyword(Packed, Next.Rows - 1, Row.Keyword);
    for (const CHAR16 *Character = Row.Keyword;; ++Character) {
      Packed.Keyword[Next.Characters++] = *Character;
      if (*Character == 0) break;
    }
    for (UINT8 Index = 0; Index < Row.Layout.Count; ++Index) {
      const NodeField &Field = Row.Layout.Fields[Index];
      PackedField &Packing = Packed.Field[Next.Fields++];
      Packing = {static_cast<UINT8>(Field.Offset == FollowsPrevious ? PackedFollowsPrevious : Field.Offset),
                 static_cast<UINT8>(Field.Width), Field.Kind, Field.Text, Field.Parameter, Field.Requires, 0};
      switch (DataTableOf(Field)) {
        case DataTable::Values:
          Packed.Value[Next.Values] = static_cast<UINT32>(Field.Data.Value);
          Packing.Data = static_cast<UINT16>(Next.Values++);
          break;
        case DataTable::Guids:
          Packed.Guid[Next.Guids] = *Field.Data.Guid;
          Packing.Data = static_cast<UINT16>(Next.Guids++);
          break;
        case DataTable::Words:
          Packed.Word[Next.Words] = Field.Data.Words;
          Packing.Data = static_cast<UINT16>(Next.Words++);
          break;
        case DataTable::None:
          break;
      }
    }
  }
  return Packed;
}

// TRUE when no two rows have the same keyword.
template <UINTN RowCount>
constexpr bool KeywordsDistinct(const NodeKeyword (&Rows)[RowCount]) {
  for (UINTN Index = 0; Index < RowCount; ++Index) {
    for (UINTN Other = 0; Other < Index; ++Other) {
      if (IsKeyword(Rows[Index].Keyword, KeywordLength(Rows[Index].Keyword), Rows[Other].Keyword)) return false;
    }
  }
  return true;
}

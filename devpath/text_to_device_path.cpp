// SPDX-License-Identifier: BSD-2-Clause
// The two conversions: a text node by the keyword table, a text path by
// splitting it into node texts.
#include "devpath/text_to_device_path.h"

#include "devpath/node_parsing.h"
#include "devpath/path_builder.h"
#include "support/pool.h"
#include "support/text_readers.h"

namespace {

// Paths and node texts are not bounded by the readers' text limit.
constexpr UINT64 WholeText = ~0ULL;

// The row whose keyword is the Length characters at Text, of the hash Hash;
// null when none is. A free slot ends the search: the table is never full.
const PackedRow *FindKeywordRow(const CHAR16 *Text, UINTN Length, UINT32 Hash) {
  for (UINTN Slot = KeywordSlotOf(Hash);; Slot = (Slot + 1) % KeywordSlotCount) {
    const KeywordSlot &Entry = PackedTable.KeywordSlots[Slot];
    if (Entry.Row == 0) return nullptr;
    if (IsKeyword(Text, Length, PackedTable.Keywords + Entry.Keyword)) return &PackedTable.Rows[Entry.Row - 1];
  }
}

EFI_STATUS BuildNode(const PackedRow &Row, CHAR16 *Parameters, EFI_DEVICE_PATH_PROTOCOL **Node) {
  switch (Row.Rule) {
    case NodeRule::Layout:
      return BuildLayoutNode(Row, Parameters, Node);
    case NodeRule::Path:
      return BuildPathNode(Row, Parameters, Node);
    case NodeRule::TypedGeneric:
      return BuildTypedGenericNode(Row, Parameters, Node);
    case NodeRule::AcpiAdr:
      return BuildAcpiAdrNode(Row, Parameters, Node);
    case NodeRule::Dns:
      return BuildDnsNode(Row, Parameters, Node);
  }
  return EFI_INVALID_PARAMETER;
}

// What one pass over a node's text finds: where it ends, the parentheses of
// its parameters, and the row of its keyword, the characters before them.
struct NodeScan {
  CHAR16 *End;           // its NUL or, in a path, the ',' or '/' outside parentheses that ends it
  CHAR16 *Open;          // its first '(', or null
  CHAR16 *Close;         // the first ')' after Open, or null
  const PackedRow *Row;  // whose keyword stands before Open, or null
  INT64 Depth;           // '(' less ')' before End; a surplus ')' makes it negative
};

BOOLEAN EndsNode(CHAR16 Character, INT64 Depth, BOOLEAN InPath) {
  return Character == 0 || (InPath && Depth == 0 && (Character == u',' || Character == u'/'));
}

// The characters that end a node or open or close parentheses all lie at or
// below '/'; digits and letters, most of any text, lie above.
constexpr CHAR16 HighestSpecial = u'/';

// Scans the node at Text: the whole text, or in a path (InPath) the text up
// to the first ',' or '/' outside parentheses. Inlined in both callers, where
// what it finds stays in registers: a path's nodes took 2% less time so.
__attribute__((always_inline)) inline NodeScan ScanNode(CHAR16 *Text, BOOLEAN InPath) {
  NodeScan Scan = {nullptr, nullptr, nullptr, nullptr, 0};
  CHAR16 *Character = Text;
  UINT32 Hash = 0;
  for (; *Character != u'('; ++Character) {
    if (*Character <= HighestSpecial) {
      if (EndsNode(*Character, Scan.Depth, InPath)) {
        Scan.End = Character;
        return Scan;
      }
      if (*Character == u')') --Scan.Depth;
    }
    Hash = KeywordHash(Hash, *Character);
  }
  Scan.Open = Character;
  // Looked up before the rest is scanned, which the look-up does not wait for.
  Scan.Row = FindKeywordRow(Text, static_cast<UINTN>(Character - Text), Hash);
  for (;; ++Character) {
    if (*Character > HighestSpecial) continue;
    if (EndsNode(*Character, Scan.Depth, InPath)) break;
    if (*Character == u'(') ++Scan.Depth;
    if (*Character == u')') {
      if (Scan.Close == nullptr) Scan.Close = Character;
      --Scan.Depth;
    }
  }
  Scan.End = Character;
  return Scan;
}

// Converts a writable node text, ended at Scan.End, which may be cut in place.
// A keyword matches only when directly followed by '(' with a ')' after it;
// since no keyword holds a '(', only the text before the first '(' can be
// one. The parameters end at the first ')'.
EFI_STATUS ConvertNodeText(CHAR16 *Text, const NodeScan &Scan, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  if (Text[0] == 0) return EFI_SUCCESS;
  if (Scan.Row == nullptr || Scan.Close == nullptr) return ParseFilePathNode(Text, Node);
  *Scan.Close = 0;
  return BuildNode(*Scan.Row, Scan.Open + 1, Node);
}

CHAR16 *CopyText(const CHAR16 *Text) {
  UINT64 Length = BoundedTextLength(Text, WholeText);
  return static_cast<CHAR16 *>(AllocateCopy((Length + 1) * sizeof(CHAR16), Text));
}

BOOLEAN IsLeadingSeparator(CHAR16 Character) {
  return Character == u'/' || Character == u',' || Character == u'(' || Character == u')';
}

EFI_STATUS AppendNodeText(PathBuilder *Builder, CHAR16 *NodeText, const NodeScan &Scan) {
  EFI_DEVICE_PATH_PROTOCOL *Node = nullptr;
  EFI_STATUS Status = ConvertNodeText(NodeText, Scan, &Node);
  if (EFI_ERROR(Status) || Node == nullptr) return Status;
  Status = AppendNodeInPlace(Builder, Node);
  FreeBuffer(Node);
  return Status;
}

// Splits the writable text into nodes and instances and appends them.
EFI_STATUS AppendPathText(PathBuilder *Builder, CHAR16 *Text) {
  EFI_DEVICE_PATH_PROTOCOL EndInstance = EndEntireTemplate;
  EndInstance.SubType = END_INSTANCE_DEVICE_PATH_SUBTYPE;
  CHAR16 *Cursor = Text;
  while (*Cursor != 0) {
    while (IsLeadingSeparator(*Cursor)) ++Cursor;
    NodeScan Scan = ScanNode(Cursor, TRUE);
    CHAR16 *End = Scan.End;
    // A text that ends inside parentheses ends the path before that node.
    if (*End == 0 && Scan.Depth != 0) return EFI_SUCCESS;
    BOOLEAN EndsInstance = *End == u',';
    CHAR16 *NodeText = Cursor;
    if (*End != 0) {
      *End = 0;
      Cursor = End + 1;
    } else {
      Cursor = End;
    }
    EFI_STATUS Status = AppendNodeText(Builder, NodeText, Scan);
    if (!EFI_ERROR(Status) && EndsInstance) Status = AppendNodeInPlace(Builder, &EndInstance);
    if (EFI_ERROR(Status)) return Status;
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS ConvertTextToDeviceNode(const CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  if (Node == nullptr) return EFI_INVALID_PARAMETER;
  *Node = nullptr;
  if (Text == nullptr) return EFI_INVALID_PARAMETER;
  if (Text[0] == 0) return EFI_SUCCESS;
  CHAR16 *Copy = CopyText(Text);
  if (Copy == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS Status = ConvertNodeText(Copy, ScanNode(Copy, FALSE), Node);
  FreeBuffer(Copy);
  return Status;
}

EFI_STATUS ConvertTextToDevicePath(const CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Path) {
  if (Path == nullptr) return EFI_INVALID_PARAMETER;
  *Path = nullptr;
  if (Text == nullptr || Text[0] == 0) return EFI_INVALID_PARAMETER;
  CHAR16 *Copy = CopyText(Text);
  if (Copy == nullptr) return EFI_OUT_OF_RESOURCES;
  PathBuilder Builder{};
  EFI_STATUS Status = StartPath(&Builder);
  if (!EFI_ERROR(Status)) Status = AppendPathText(&Builder, Copy);
  FreeBuffer(Copy);
  if (EFI_ERROR(Status)) {
    DiscardPath(&Builder);
    return Status;
  }
  *Path = FinishPath(&Builder);
  return EFI_SUCCESS;
}

// SPDX-License-Identifier: BSD-2-Clause
// The two conversions: a text node by the keyword table, a text path by
// splitting it into node texts.
#include "devpath/device_path_text.h"

#include "devpath/node_keyword_table.h"
#include "devpath/node_parsing.h"
#include "devpath/path_builder.h"
#include "support/pool.h"
#include "support/text_readers.h"

namespace {

// Paths and node texts are not bounded by the readers' text limit.
constexpr UINT64 WholeText = ~0ULL;

// The parameter text when Text begins with Keyword, '(' and has a ')' after
// it, cut at the first such ')'; null when the row does not match. Since no
// keyword contains '(', at most one row can match a text.
CHAR16 *MatchKeyword(CHAR16 *Text, const CHAR16 *Keyword) {
  UINTN Index = 0;
  for (; Keyword[Index] != 0; ++Index) {
    if (Text[Index] != Keyword[Index]) return nullptr;
  }
  if (Text[Index] != u'(') return nullptr;
  CHAR16 *Parameters = Text + Index + 1;
  for (CHAR16 *Character = Parameters; *Character != 0; ++Character) {
    if (*Character == u')') {
      *Character = 0;
      return Parameters;
    }
  }
  return nullptr;
}

// Converts a writable node text, which may be cut in place.
EFI_STATUS ConvertNodeText(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  if (Text[0] == 0) return EFI_SUCCESS;
  for (UINTN Index = 0; Index < NodeKeywordCount; ++Index) {
    const NodeKeyword &Row = NodeKeywordTable[Index];
    CHAR16 *Parameters = MatchKeyword(Text, Row.Keyword);
    if (Parameters != nullptr) return Row.Parser(Row, Parameters, Node);
  }
  return ParseFilePathNode(Text, Node);
}

CHAR16 *CopyText(const CHAR16 *Text) {
  UINT64 Length = BoundedTextLength(Text, WholeText);
  return static_cast<CHAR16 *>(AllocateCopy((Length + 1) * sizeof(CHAR16), Text));
}

BOOLEAN IsLeadingSeparator(CHAR16 Character) {
  return Character == u'/' || Character == u',' || Character == u'(' || Character == u')';
}

// Finds the ',' or '/' outside parentheses that ends the node at Text, or its
// NUL. FALSE when the text ends while the parentheses are unbalanced (a
// surplus ')' makes the depth negative, which counts as unbalanced too).
BOOLEAN FindNodeEnd(CHAR16 *Text, CHAR16 **End) {
  INT64 Depth = 0;
  CHAR16 *Character = Text;
  for (; *Character != 0; ++Character) {
    if (Depth == 0 && (*Character == u',' || *Character == u'/')) break;
    if (*Character == u'(') ++Depth;
    if (*Character == u')') --Depth;
  }
  *End = Character;
  return *Character != 0 || Depth == 0;
}

EFI_STATUS AppendNodeText(PathBuilder *Builder, CHAR16 *NodeText) {
  EFI_DEVICE_PATH_PROTOCOL *Node = nullptr;
  EFI_STATUS Status = ConvertNodeText(NodeText, &Node);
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
    CHAR16 *End = nullptr;
    // A text that ends inside parentheses ends the path before that node.
    if (!FindNodeEnd(Cursor, &End)) return EFI_SUCCESS;
    BOOLEAN EndsInstance = *End == u',';
    CHAR16 *NodeText = Cursor;
    if (*End != 0) {
      *End = 0;
      Cursor = End + 1;
    } else {
      Cursor = End;
    }
    EFI_STATUS Status = AppendNodeText(Builder, NodeText);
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
  EFI_STATUS Status = ConvertNodeText(Copy, Node);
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

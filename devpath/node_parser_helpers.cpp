// SPDX-License-Identifier: BSD-2-Clause
// The helpers with which node parsers create nodes, split their parameter text
// and read numbers, words and GUIDs from it, and the generic and File Path
// nodes.
#include "devpath/node_parsing.h"
#include "support/memory.h"
#include "support/pool.h"
#include "support/text_limits.h"
#include "support/text_readers.h"

EFI_STATUS CreateDeviceNode(UINT8 Type, UINT8 SubType, UINT64 Length, EFI_DEVICE_PATH_PROTOCOL **Node) {
  if (Node == nullptr) return EFI_INVALID_PARAMETER;
  *Node = nullptr;
  if (Length < 4) return EFI_INVALID_PARAMETER;
  if (Length > MaxNodeLength) return EFI_BAD_BUFFER_SIZE;
  EFI_DEVICE_PATH_PROTOCOL *Created = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(AllocateZeroed(Length));
  if (Created == nullptr) return EFI_OUT_OF_RESOURCES;
  Created->Type = Type;
  Created->SubType = SubType;
  SetNodeLength(Created, static_cast<UINT16>(Length));
  *Node = Created;
  return EFI_SUCCESS;
}

UINT64 TextToNumber64(const CHAR16 *Text) { return TextToNumber(Text); }

BOOLEAN FindWord(const WordTable &Words, const CHAR16 *Text, UINT64 *Value) {
  for (UINT8 Index = 0; Index < Words.Count; ++Index) {
    const ParameterWord &Row = Words.Words[Index];
    BOOLEAN Matches = Words.ByFirstCharacter ? Text[0] == Row.Word[0] : CompareText(Text, Row.Word) == 0;
    if (Matches) {
      *Value = Row.Value;
      return TRUE;
    }
  }
  return FALSE;
}

UINT64 WordValue(const WordTable &Words, const CHAR16 *Text) {
  UINT64 Value = Words.Other;
  if (!FindWord(Words, Text, &Value) && !Words.OtherIsFixed) Value = TextToNumber(Text);
  return Value;
}

VOID StoreGuidText(EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, const CHAR16 *Text) {
  // Parsed into an aligned GUID first: the field may stand at any offset.
  EFI_GUID Guid;
  if (ParseGuidText(Text, &Guid) == EFI_SUCCESS) CopyMemory(NodeBytes(Node) + Offset, &Guid, sizeof(Guid));
}

EFI_STATUS ParseGenericNode(UINT8 Type, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *SubTypeText = NextParameter(&Text);
  CHAR16 *Data = NextParameter(&Text);
  // Whole digit pairs only; a text too long to count makes a node too long.
  UINT64 DataBytes = BoundedTextLength(Data, MaxTextLength) / 2;
  EFI_STATUS Status = CreateDeviceNode(Type, static_cast<UINT8>(TextToNumber(SubTypeText)), 4 + DataBytes, Node);
  if (EFI_ERROR(Status)) return Status;
  // Data with a non-digit is rejected as a whole and stays zero.
  ParseHexBytes(Data, 2 * DataBytes, NodeBytes(*Node) + 4, DataBytes);
  return EFI_SUCCESS;
}

EFI_STATUS BuildPathNode(const PackedRow &, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  UINT8 Type = static_cast<UINT8>(TextToNumber(NextParameter(&Text)));
  return ParseGenericNode(Type, Text, Node);
}

EFI_STATUS BuildTypedGenericNode(const PackedRow &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseGenericNode(Row.Type, Text, Node);
}

EFI_STATUS ParseFilePathNode(const CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  UINT64 Count = BoundedTextLength(Text, MaxTextLength);
  EFI_STATUS Status = CreateDeviceNode(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 4 + 2 * (Count + 1), Node);
  if (EFI_ERROR(Status)) return Status;
  // The NUL after the characters is already there: the node starts zeroed.
  WriteWideText(*Node, 4, Text, Count);
  return EFI_SUCCESS;
}

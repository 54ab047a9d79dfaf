// Conversion of text device paths ("PciRoot(0)/Pci(0x1F,0x2)") into binary
// device paths, the path utilities it rests on and the helpers that every node
// parser shares.
//
// Every path and node handed out is new boot-services pool memory owned by the
// receiver, who releases it with FreePool (FreeBuffer). Inputs are never
// modified or released. A path is a sequence of nodes closed by the End Entire
// node 7F FF 04 00; instances are separated by End This Instance nodes
// 7F 01 04 00.
#pragma once

#include "devpath/node_fields.h"
#include "platform/uefi_protocols.h"
#include "platform/uefi_types.h"
#include "support/text_readers.h"

// A node's length field has 16 bits; a longer node is refused, never shortened.
constexpr UINT64 MaxNodeLength = 0xFFFF;
constexpr UINT64 EndNodeLength = 4;

// Every end node is a copy of this one; an End This Instance node has its
// subtype changed.
constexpr EFI_DEVICE_PATH_PROTOCOL EndEntireTemplate = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}};

// --- Conversions -------------------------------------------------------------

// Converts a whole text device path, of one or more instances.
//   EFI_SUCCESS            *Path is a new path, at worst the empty path
//   EFI_INVALID_PARAMETER  null Path, null or empty Text, or a node that would
//                          make the path invalid; *Path is null
//   EFI_BAD_BUFFER_SIZE    a node would be longer than 65535 bytes; *Path is null
//   EFI_OUT_OF_RESOURCES   an allocation failed; *Path is null
// Text that ends inside parentheses ends the path before that node.
EFI_STATUS ConvertTextToDevicePath(const CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Path);

// Converts the text of one node.
//   EFI_SUCCESS            *Node is a new node without an End node, or null
//                          when Text is empty or its parser builds none by rule
//   EFI_INVALID_PARAMETER  null Text or Node; *Node is null
//   EFI_BAD_BUFFER_SIZE    the node would be longer than 65535 bytes; *Node is null
//   EFI_OUT_OF_RESOURCES   an allocation failed; *Node is null
EFI_STATUS ConvertTextToDeviceNode(const CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// --- Path utilities ----------------------------------------------------------

// Size of a path in bytes, its End Entire node included; 0 for a null path or
// one that fails CheckDevicePath.
UINTN MeasureDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path);

// TRUE when, up to the first End Entire node, every node is at least 4 bytes
// long, every File Path node is at least 6 bytes long and ends in a NUL
// character, the running size cannot overflow, and the End Entire node is 4
// bytes long. FALSE for a null path.
BOOLEAN CheckDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path);

// A new path: First without its End Entire node, then the whole of Second.
// A null path stands for the empty path.
//   EFI_SUCCESS            *Joined is the new path
//   EFI_INVALID_PARAMETER  null Joined or a given path fails CheckDevicePath
//   EFI_OUT_OF_RESOURCES   the allocation failed
EFI_STATUS JoinDevicePaths(const EFI_DEVICE_PATH_PROTOCOL *First, const EFI_DEVICE_PATH_PROTOCOL *Second,
                           EFI_DEVICE_PATH_PROTOCOL **Joined);

// A new path: Path (null: the empty path) followed by Node (null: nothing).
//   EFI_SUCCESS            *Appended is the new path
//   EFI_INVALID_PARAMETER  null Appended, Path invalid, or Node would make the
//                          result invalid
//   EFI_OUT_OF_RESOURCES   the allocation failed
EFI_STATUS AppendNodeToPath(const EFI_DEVICE_PATH_PROTOCOL *Path, const EFI_DEVICE_PATH_PROTOCOL *Node,
                            EFI_DEVICE_PATH_PROTOCOL **Appended);

// --- Node parsers --------------------------------------------------------------

// Builds one node from the parameter text of a keyword (the characters between
// its parentheses), a private writable copy that the parser may cut in place.
//   EFI_SUCCESS            *Node is the new node, or null when the text by rule
//                          gives no node
//   EFI_BAD_BUFFER_SIZE    the node would be longer than 65535 bytes; *Node is null
//   EFI_OUT_OF_RESOURCES   an allocation failed; *Node is null
// Malformed parameters are never reported: they read as 0 or leave fields zero.
using NodeParser = EFI_STATUS (*)(CHAR16 *Parameters, EFI_DEVICE_PATH_PROTOCOL **Node);

struct NodeKeyword {
  const CHAR16 *Keyword;
  NodeParser Parser;
};

// The 86 node keywords; a keyword matches only when directly followed by '('.
extern const NodeKeyword NodeKeywordTable[];
extern const UINTN NodeKeywordCount;

// --- Parser helpers -------------------------------------------------------------

// A new node of Length bytes, zero but for its header. The length is taken in
// 64 bits so that every parser's size computation is checked here.
//   EFI_SUCCESS            *Node is the new node
//   EFI_INVALID_PARAMETER  Length below 4 or null Node
//   EFI_BAD_BUFFER_SIZE    Length above 65535
//   EFI_OUT_OF_RESOURCES   the allocation failed
EFI_STATUS CreateDeviceNode(UINT8 Type, UINT8 SubType, UINT64 Length, EFI_DEVICE_PATH_PROTOCOL **Node);

// The next ','-separated parameter at *Cursor, cut in place; the cursor moves
// past the ','. Once the parameters run out it gives empty texts. Never null.
CHAR16 *NextParameter(CHAR16 **Cursor);

// TRUE when a number text is hexadecimal: after spaces and '0's an 'x' or 'X'.
BOOLEAN HasHexPrefix(const CHAR16 *Text);

// The number in Text: hexadecimal after a 0x prefix, decimal otherwise; 0 when
// there is no digit, all ones on overflow. Reading stops at the first
// non-digit and never passes the NUL.
UINT64 TextToNumber(const CHAR16 *Text);

// The same number as TextToNumber, for the 64-bit fields.
VOID TextToNumber64(const CHAR16 *Text, UINT64 *Value);

// The number TextToNumber64 gives, as a value: a 64-bit field in one line.
UINT64 ReadNumber64(const CHAR16 *Text);

// A parameter word and the value it stands for; the whole parameter must
// match, letter case included.
struct ParameterWord {
  const CHAR16 *Word;
  UINT64 Value;
};

// TRUE when the whole of Text is one of Words; *Value is then that word's
// value, and is left alone otherwise.
template <UINTN Count>
BOOLEAN FindWord(const ParameterWord (&Words)[Count], const CHAR16 *Text, UINT64 *Value) {
  for (const ParameterWord &Row : Words) {
    if (CompareText(Text, Row.Word) == 0) {
      *Value = Row.Value;
      return TRUE;
    }
  }
  return FALSE;
}

// The value of the word that Text is, else the number in Text.
template <UINTN Count>
UINT64 WordOrNumber(const ParameterWord (&Words)[Count], const CHAR16 *Text) {
  UINT64 Value = 0;
  if (!FindWord(Words, Text, &Value)) Value = TextToNumber(Text);
  return Value;
}

// Stores the GUID text at Offset in the EFI_GUID layout; a text that the GUID
// reader rejects leaves the 16 bytes as they were.
VOID StoreGuidText(EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, const CHAR16 *Text);

// A node of type Type from the parameters "subtype,data": data as hexadecimal
// digit pairs (an odd last digit ignored; any non-digit leaves the data zero).
// Statuses as NodeParser.
EFI_STATUS ParseGenericNode(UINT8 Type, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// "Path(type,subtype,data)": the generic node with the type from the text.
EFI_STATUS ParsePathNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// A File Path node holding the whole text and its NUL, unchanged.
// Statuses as NodeParser.
EFI_STATUS ParseFilePathNode(const CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

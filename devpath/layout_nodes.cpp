// SPDX-License-Identifier: BSD-2-Clause
// Nodes built from their row's field layout: the node is sized from its fixed
// part and the texts of its text-sized fields, and each field is read from
// its parameter as the layout says.
#include "devpath/node_parsing.h"
#include "support/memory.h"
#include "support/text_limits.h"
#include "support/text_readers.h"

namespace {

// The parameters of a text that a row's fields read, as NextParameter gives
// them; the rest stay null.
struct NodeParameters {
  CHAR16 *Text[MaxNodeParameters];
};

NodeParameters TakeParameters(CHAR16 *Text, UINT8 Count) {
  NodeParameters Parameters = {};
  for (UINT8 Index = 0; Index < Count; ++Index) Parameters.Text[Index] = NextParameter(&Text);
  return Parameters;
}

CHAR16 *ParameterAt(const NodeParameters &Parameters, UINTN Position) { return Parameters.Text[Position - 1]; }

// A field's text without a pair of enclosing double quotes, and its length.
const CHAR16 *UnquotedText(const CHAR16 *Text, UINT64 *Count) {
  *Count = BoundedTextLength(Text, MaxTextLength);
  if (*Count >= 2 && Text[0] == u'"' && Text[*Count - 1] == u'"') {
    *Count -= 2;
    return Text + 1;
  }
  return Text;
}

// The bytes that a text-sized field adds to its row's fixed part. A text too
// long to count makes a node too long, which CreateDeviceNode refuses.
UINT64 TextSizedBytes(const PackedRow &Row, const PackedField &Field, const CHAR16 *Text) {
  if (Field.Width != 0 || Field.Parameter == 0) return 0;
  UINT64 Count = BoundedTextLength(Text, MaxTextLength);
  switch (Field.Text) {
    case FieldText::Characters:
      return Field.Kind == FieldKind::Ucs2Rest ? 2 * Count : Count;
    case FieldText::QuotedCharacters:
      UnquotedText(Text, &Count);
      return 2 * Count;
    case FieldText::FittedCharacters:
      return Count < MaxNodeLength - Row.Length ? Count : MaxNodeLength - Row.Length;
    case FieldText::HexBytes:
      // A lone last digit counts as a whole byte (whose text then fails to read).
      return (Count + 1) / 2;
    default:
      return 0;
  }
}

// Stores a text field in the node's Room bytes from Offset; gives the offset
// after it.
UINTN StoreCharacters(EFI_DEVICE_PATH_PROTOCOL *Node, const PackedField &Field, UINTN Offset, UINTN Room,
                      const CHAR16 *Text) {
  UINT64 Count = 0;
  switch (Field.Kind) {
    case FieldKind::AsciiFixed:
      WriteNarrowText(Node, Offset, Text, BoundedTextLength(Text, Field.Width));
      return Offset + Field.Width;
    case FieldKind::AsciiEnd:
      // The zero byte that ends the text is already there: the node starts zeroed.
      Count = BoundedTextLength(Text, Room - 1);
      WriteNarrowText(Node, Offset, Text, Count);
      return Offset + Count + 1;
    case FieldKind::Ucs2Rest:
      if (Field.Text == FieldText::QuotedCharacters) Text = UnquotedText(Text, &Count);
      WriteWideText(Node, Offset, Text, BoundedTextLength(Text, Room / 2));
      return Offset + Room;
    default:
      WriteNarrowText(Node, Offset, Text, BoundedTextLength(Text, Room));
      return Offset + Room;
  }
}

VOID StoreFixedValue(EFI_DEVICE_PATH_PROTOCOL *Node, const PackedField &Field, UINTN Offset) {
  if (const EFI_GUID *Guid = FixedGuidOf(Field)) {
    CopyMemory(NodeBytes(Node) + Offset, Guid, sizeof(EFI_GUID));
  } else {
    WriteLittleEndian(Node, Offset, FixedValueOf(Field), Field.Width);
  }
}

VOID StoreMacAddress(EFI_DEVICE_PATH_PROTOCOL *Node, const PackedField &Field, UINTN Offset,
                     const NodeParameters &Parameters) {
  // The interface type, kept to its byte, decides how many digits the address takes.
  UINT8 InterfaceType = static_cast<UINT8>(TextToNumber(ParameterAt(Parameters, Field.Parameter + 1)));
  UINTN Size = MacAddressSize(Field, InterfaceType);
  ParseHexBytes(ParameterAt(Parameters, Field.Parameter), 2 * Size, NodeBytes(Node) + Offset, Size);
}

// Stores one field at Offset, in the node's Room bytes from there; gives the
// offset after it.
UINTN StoreField(EFI_DEVICE_PATH_PROTOCOL *Node, const PackedField &Field, UINTN Offset, UINTN Room,
                 const NodeParameters &Parameters) {
  UINTN After = Offset + (Field.Width != 0 ? Field.Width : Room);
  if (Field.Requires != 0 && *ParameterAt(Parameters, Field.Requires) == 0) return After;
  // The text of a field that its keyword fixes is never read.
  CHAR16 *Text = Field.Parameter != 0 ? ParameterAt(Parameters, Field.Parameter) : nullptr;
  UINT8 *Bytes = NodeBytes(Node) + Offset;
  switch (Field.Text) {
    case FieldText::Decimal:
    case FieldText::Hex:
      WriteLittleEndian(Node, Offset, TextToNumber(Text), Field.Width);
      break;
    case FieldText::None:
      StoreFixedValue(Node, Field, Offset);
      // A fixed text of a text field is the empty text: its zero byte alone.
      return Field.Kind == FieldKind::AsciiEnd ? Offset + 1 : After;
    case FieldText::HexOrAllOnes:
      WriteLittleEndian(Node, Offset, Text[0] == 0 ? ~0ULL : TextToNumber(Text), Field.Width);
      break;
    case FieldText::HexDigits:
      WriteLittleEndian(Node, Offset, ParseHexValue(Text), Field.Width);
      break;
    case FieldText::ReversedHex:
      WriteReversedUint64(Node, Offset, TextToNumber(Text));
      break;
    case FieldText::EisaId:
      WriteLittleEndian(Node, Offset, ParseEisaIdText(Text), Field.Width);
      break;
    case FieldText::OptionalEisaId:
      if (Text[0] != 0 && Text[0] != u'0') WriteLittleEndian(Node, Offset, ParseEisaIdText(Text), Field.Width);
      break;
    case FieldText::Guid:
      StoreGuidText(Node, Offset, Text);
      break;
    case FieldText::Word:
      WriteLittleEndian(Node, Offset, WordValue(WordsOf(Field), Text), Field.Width);
      break;
    case FieldText::Ipv4:
      ParseIpv4Text(Text, Bytes);
      break;
    case FieldText::Ipv6:
      ParseIpv6Text(Text, Bytes);
      break;
    case FieldText::HexBytes:
      ParseHexBytes(Text, 2 * (After - Offset), Bytes, After - Offset);
      break;
    case FieldText::Characters:
    case FieldText::QuotedCharacters:
    case FieldText::FittedCharacters:
      return StoreCharacters(Node, Field, Offset, Room, Text);
    case FieldText::MacAddress:
      StoreMacAddress(Node, Field, Offset, Parameters);
      break;
    case FieldText::HdSignature:
      StoreHdSignature(Node, Offset, WordsOf(Field), ParameterAt(Parameters, Field.Parameter - 1), Text);
      break;
    case FieldText::SasTopology:
      WriteUint16(Node, Offset,
                  EncodeSasTopology(Text, ParameterAt(Parameters, Field.Parameter + 1),
                                    ParameterAt(Parameters, Field.Parameter + 2),
                                    ParameterAt(Parameters, Field.Parameter + 3)));
      break;
    case FieldText::Eui64:
      WriteLittleEndian(Node, Offset, ParseEui64Text(Text), Field.Width);
      break;
    case FieldText::IscsiLoginOptions:
      WriteUint16(Node, Offset,
                  IscsiLoginOptions(Text, ParameterAt(Parameters, Field.Parameter + 1),
                                    ParameterAt(Parameters, Field.Parameter + 2)));
      break;
    case FieldText::EachParameter:
    case FieldText::AddressFamily:
      break;
  }
  return After;
}

EFI_STATUS BuildFromParameters(const PackedRow &Row, const NodeParameters &Parameters,
                               EFI_DEVICE_PATH_PROTOCOL **Node) {
  const PackedField *Fields = FieldsOf(Row);
  UINT64 Length = Row.Length;
  for (UINT8 Index = 0; Row.Shape == NodeShape::Variable && Index < Row.FieldCount; ++Index) {
    const PackedField &Field = Fields[Index];
    if (Field.Parameter != 0) Length += TextSizedBytes(Row, Field, ParameterAt(Parameters, Field.Parameter));
  }
  EFI_STATUS Status = CreateDeviceNode(Row.Type, Row.SubType, Length, Node);
  if (EFI_ERROR(Status)) return Status;
  UINTN Offset = 4;
  for (UINT8 Index = 0; Index < Row.FieldCount; ++Index) {
    const PackedField &Field = Fields[Index];
    if (Field.Offset != PackedFollowsPrevious) Offset = Field.Offset;
    Offset = StoreField(*Node, Field, Offset, static_cast<UINTN>(Length) - Offset, Parameters);
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS BuildLayoutNode(const PackedRow &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return BuildFromParameters(Row, TakeParameters(Text, Row.Parameters), Node);
}

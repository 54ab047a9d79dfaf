// SPDX-License-Identifier: BSD-2-Clause
#include "tools/devpath/field_locator.h"

#include "devpath/node_keyword_table.h"
#include "devpath/text_to_device_path.h"
#include "platform/uefi_services.h"
#include "tools/common/host_text.h"

namespace {

// The field of a row that fixes the GUID at the start of a Vendor-defined
// node's data, which then names the node; null for other rows.
const NodeField *VendorGuidField(const NodeKeyword &Row) {
  if (Row.Layout.Count == 0) return nullptr;
  const NodeField &First = Row.Layout.Fields[0];
  return First.Offset == sizeof(EFI_DEVICE_PATH_PROTOCOL) && FixedGuidOf(First) != nullptr ? &First : nullptr;
}

bool HoldsFixedGuid(const UINT8 *Bytes, size_t Length, const NodeField &Field) {
  return Length >= Field.Offset + Field.Width && SameGuid(*FixedGuidOf(Field), GuidAt(Bytes + Field.Offset));
}

NodeView ViewOf(const NodeKeyword &Row) { return {Ucs2ToUtf8(Row.Keyword), Row.Layout}; }

// The keyword that fixes a GUID, for naming it.
const CHAR16 *KeywordFixing(const EFI_GUID &Guid) {
  for (UINTN Index = 0; Index < NodeKeywordCount; ++Index) {
    const NodeLayout &Layout = NodeKeywordTable[Index].Layout;
    for (UINT8 Field = 0; Field < Layout.Count; ++Field) {
      const EFI_GUID *Fixed = FixedGuidOf(Layout.Fields[Field]);
      if (Fixed != nullptr && SameGuid(*Fixed, Guid)) return NodeKeywordTable[Index].Keyword;
    }
  }
  return nullptr;
}

std::string GuidValue(const UINT8 *Bytes) {
  EFI_GUID Guid = GuidAt(Bytes);
  const CHAR16 *Keyword = KeywordFixing(Guid);
  std::string Text = GuidText(Guid);
  return Keyword != nullptr ? Text + " (" + Ucs2ToUtf8(Keyword) + ")" : Text;
}

std::string Ipv4Value(const UINT8 *Bytes) {
  return std::to_string(Bytes[0]) + "." + std::to_string(Bytes[1]) + "." + std::to_string(Bytes[2]) + "." +
         std::to_string(Bytes[3]);
}

std::string Ipv6Value(const UINT8 *Bytes) {
  std::string Text;
  char Group[6];
  for (size_t Index = 0; Index < 16; Index += 2) {
    snprintf(Group, sizeof(Group), "%s%02x%02x", Index == 0 ? "" : ":", Bytes[Index], Bytes[Index + 1]);
    Text += Group;
  }
  return Text;
}

std::string AsciiValue(const UINT8 *Bytes, size_t Count) {
  std::string Text = "\"";
  for (size_t Index = 0; Index < Count; ++Index) {
    UINT8 Character = Bytes[Index];
    if (Character >= 0x20 && Character < 0x7F && Character != '"' && Character != '\\') {
      Text += static_cast<char>(Character);
    } else {
      char Escape[8];
      snprintf(Escape, sizeof(Escape), "\\x%02X", Character);
      Text += Escape;
    }
  }
  return Text + "\"";
}

// UCS-2 text up to its NUL; characters after a NUL would be lost to a
// reader, so they show as a note.
std::string Ucs2Value(const UINT8 *Bytes, size_t Count) {
  std::u16string Text;
  size_t Index = 0;
  for (; Index + 1 < Count; Index += 2) {
    char16_t Character = static_cast<char16_t>(ReadLittleEndian(Bytes + Index, 2));
    if (Character == 0) break;
    Text += Character;
  }
  std::string Value = "\"" + Ucs2ToUtf8(Text) + "\"";
  if (Index + 1 >= Count) return Value + " (no NUL)";
  if (Index + 2 < Count) Value += " (then " + std::to_string(Count - Index - 2) + " bytes after the NUL)";
  return Value;
}

size_t TextLength(const UINT8 *Bytes, size_t Size) {
  size_t Count = 0;
  while (Count < Size && Bytes[Count] != 0) ++Count;
  return Count;
}

// Where a field stands that starts at Offset in a node of Length bytes; its
// Size is 0 when it is missing.
FieldSpan SpanAt(const NodeField &Field, const UINT8 *Bytes, size_t Length, size_t Offset) {
  FieldSpan Span = {&Field, Offset, 0, true};
  if (Offset > Length || (Field.Width != 0 && Length - Offset < Field.Width)) return Span;
  size_t Remaining = Length - Offset;
  switch (Field.Kind) {
    case FieldKind::AsciiEnd: {
      if (Remaining == 0) return Span;
      size_t Count = TextLength(Bytes + Offset, Remaining);
      Span.Size = Count == Remaining ? Remaining : Count + 1;
      break;
    }
    case FieldKind::AsciiRest:
    case FieldKind::Ucs2Rest:
    case FieldKind::BytesRest:
      Span.Size = Remaining;
      break;
    case FieldKind::NumberList:
    case FieldKind::DnsList:
      Span.Size = Remaining - Remaining % Field.Width;
      break;
    default:
      Span.Size = Field.Width;
      break;
  }
  Span.Missing = false;
  return Span;
}

}  // namespace

std::string FieldValue(const FieldSpan &Span, const UINT8 *Bytes) {
  if (Span.Missing) return "(missing)";
  const NodeField &Field = *Span.Field;
  const UINT8 *At = Bytes + Span.Offset;
  switch (Field.Kind) {
    case FieldKind::Number:
      return HexNumber(ReadLittleEndian(At, Field.Width), static_cast<unsigned>(2 * Field.Width));
    case FieldKind::Guid:
      return GuidValue(At);
    case FieldKind::Bytes:
      return HexBytes(At, Field.Width);
    case FieldKind::Ipv4:
      return Ipv4Value(At);
    case FieldKind::Ipv6:
      return Ipv6Value(At);
    case FieldKind::AsciiFixed:
      return AsciiValue(At, TextLength(At, Field.Width));
    case FieldKind::AsciiEnd: {
      size_t Count = TextLength(At, Span.Size);
      return AsciiValue(At, Count) + (Count == Span.Size ? " (no NUL)" : "");
    }
    case FieldKind::AsciiRest:
      return AsciiValue(At, Span.Size);
    case FieldKind::Ucs2Rest:
      return Ucs2Value(At, Span.Size);
    case FieldKind::NumberList:
    case FieldKind::DnsList: {
      bool Ipv4 = Field.Kind == FieldKind::DnsList && Bytes[4] == 0;
      std::string Values;
      for (size_t Used = 0; Used < Span.Size; Used += Field.Width) {
        if (!Values.empty()) Values += ",";
        if (Field.Kind == FieldKind::NumberList) {
          Values += HexNumber(ReadLittleEndian(At + Used, Field.Width), static_cast<unsigned>(2 * Field.Width));
        } else {
          Values += Ipv4 ? Ipv4Value(At + Used) : Ipv6Value(At + Used);
        }
      }
      return Values.empty() ? "(none)" : Values;
    }
    case FieldKind::BytesRest:
      return Span.Size == 0 ? "(none)" : HexBytes(At, Span.Size);
  }
  return {};
}

bool FindView(const EFI_DEVICE_PATH_PROTOCOL *Node, NodeView *View) {
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Node);
  size_t Length = NodeLength(Node);
  const NodeKeyword *First = nullptr;
  for (UINTN Index = 0; Index < NodeKeywordCount; ++Index) {
    const NodeKeyword &Row = NodeKeywordTable[Index];
    if (Row.Shape == NodeShape::Generic || Row.Type != Node->Type || Row.SubType != Node->SubType) continue;
    const NodeField *Vendor = VendorGuidField(Row);
    if (Vendor == nullptr) {
      if (First == nullptr) First = &Row;
    } else if (HoldsFixedGuid(Bytes, Length, *Vendor)) {
      *View = ViewOf(Row);
      return true;
    }
  }
  if (First != nullptr) {
    *View = ViewOf(*First);
    return true;
  }
  for (UINTN Index = 0; Index < KeywordlessNodeCount; ++Index) {
    const KeywordlessNode &Keywordless = KeywordlessNodes[Index];
    if (Keywordless.Type == Node->Type && Keywordless.SubType == Node->SubType) {
      *View = {Ucs2ToUtf8(Keywordless.Name), Keywordless.Layout};
      return true;
    }
  }
  return false;
}

std::vector<FieldSpan> LocateFields(const NodeLayout &Layout, const UINT8 *Bytes, size_t Length) {
  std::vector<FieldSpan> Spans;
  size_t End = sizeof(EFI_DEVICE_PATH_PROTOCOL);
  for (UINT8 Index = 0; Index < Layout.Count; ++Index) {
    const NodeField &Field = Layout.Fields[Index];
    Spans.push_back(SpanAt(Field, Bytes, Length, Field.Offset == FollowsPrevious ? End : Field.Offset));
    End = Spans.back().Missing ? Length : Spans.back().Offset + Spans.back().Size;
  }
  return Spans;
}

bool IsWholePath(const std::vector<UINT8> &Bytes) {
  size_t Offset = 0;
  while (Bytes.size() - Offset >= sizeof(EFI_DEVICE_PATH_PROTOCOL)) {
    auto Node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Bytes.data() + Offset);
    size_t Length = NodeLength(Node);
    if (Length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || Length > Bytes.size() - Offset) return false;
    Offset += Length;
    if (IsEndEntire(Node)) {
      return Offset == Bytes.size() &&
             MeasureDevicePath(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Bytes.data())) == Bytes.size();
    }
  }
  return false;
}

EFI_GUID GuidAt(const UINT8 *Bytes) {
  EFI_GUID Guid;
  Guid.Data1 = static_cast<UINT32>(ReadLittleEndian(Bytes, 4));
  Guid.Data2 = static_cast<UINT16>(ReadLittleEndian(Bytes + 4, 2));
  Guid.Data3 = static_cast<UINT16>(ReadLittleEndian(Bytes + 6, 2));
  for (size_t Index = 0; Index < 8; ++Index) Guid.Data4[Index] = Bytes[8 + Index];
  return Guid;
}

NodeExplanation ExplainNodeFields(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Node);
  size_t Length = NodeLength(Node);
  NodeView View;
  bool Known = FindView(Node, &View);
  NodeExplanation Explanation{Known ? View.Name : std::string("Unknown"), Node->Type, Node->SubType, Length, {}};
  if (!Known) {
    size_t DataLength = Length > 4 ? Length - 4 : 0;
    Explanation.Fields.push_back({"Data", DataLength == 0 ? std::string("(none)") : HexBytes(Bytes + 4, DataLength)});
    return Explanation;
  }
  size_t End = sizeof(EFI_DEVICE_PATH_PROTOCOL);
  for (const FieldSpan &Span : LocateFields(View.Layout, Bytes, Length)) {
    Explanation.Fields.push_back({Span.Field->Name, FieldValue(Span, Bytes)});
    End = Span.Missing ? Length : Span.Offset + Span.Size;
  }
  if (End < Length) Explanation.Fields.push_back({"Extra", HexBytes(Bytes + End, Length - End)});
  return Explanation;
}

std::string ExplainNode(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  NodeExplanation Explanation = ExplainNodeFields(Node);
  char Header[64];
  snprintf(Header, sizeof(Header), " %02X/%02X length %zu", Explanation.Type, Explanation.SubType, Explanation.Length);
  std::string Line = Explanation.Name + Header;
  std::string Fields;
  for (const auto &[Name, Value] : Explanation.Fields) Fields += " " + Name + "=" + Value;
  return Fields.empty() ? Line : Line + ":" + Fields;
}

/*
 * Renders one binary device path node as a line of text, guided by the layouts of the node tables
 * rather than by code for each node type. ExplainNode lets FindView choose a name and layout from
 * the type, the subtype and, for Vendor rows, the GUID in the data. It then hands an offset from
 * one RenderField call to the next; each call appends its field and returns where a following
 * field starts, at most the node's length. Bytes left over at the end are shown as extra. The
 * length comes from the node's own header, so the caller must pass a whole node.
 */
#include "tools/devpath/node_layouts.h"

#include "devpath/device_path_text.h"
#include "devpath/node_keyword_table.h"
#include "tools/common/host_text.h"

namespace {

// What a node is shown as: its name and the layout of its fields.
struct NodeView {
  std::string Name;
  NodeLayout Layout;
};

// EFI_GUID has no padding between its members, so comparing the 16 bytes equals comparing the
// members.
bool SameGuid(const EFI_GUID &First, const EFI_GUID &Second) {
  const UINT8 *A = reinterpret_cast<const UINT8 *>(&First);
  const UINT8 *B = reinterpret_cast<const UINT8 *>(&Second);
  for (size_t Index = 0; Index < sizeof(EFI_GUID); ++Index) {
    if (A[Index] != B[Index]) return false;
  }
  return true;
}

// Built byte by byte, so Bytes needs no alignment: 78 56 34 12 gives a Data1 of 0x12345678. The
// last eight bytes are copied in order.
EFI_GUID GuidAt(const UINT8 *Bytes) {
  EFI_GUID Guid;
  Guid.Data1 = static_cast<UINT32>(ReadLittleEndian(Bytes, 4));
  Guid.Data2 = static_cast<UINT16>(ReadLittleEndian(Bytes + 4, 2));
  Guid.Data3 = static_cast<UINT16>(ReadLittleEndian(Bytes + 6, 2));
  for (size_t Index = 0; Index < 8; ++Index) Guid.Data4[Index] = Bytes[8 + Index];
  return Guid;
}

// The field of a row that fixes the GUID at the start of a Vendor-defined
// node's data, which then names the node; null for other rows.
const NodeField *VendorGuidField(const NodeKeyword &Row) {
  if (Row.Layout.Count == 0) return nullptr;
  const NodeField &First = Row.Layout.Fields[0];
  return First.Offset == sizeof(EFI_DEVICE_PATH_PROTOCOL) && FixedGuidOf(First) != nullptr ? &First : nullptr;
}

bool HoldsFixedGuid(const UINT8 *Bytes, size_t Length, const NodeField &Field) {
  // The length is tested before the GUID is read: a 16-byte GUID at offset 4 needs a node of at
  // least 20 bytes. Field must be one that VendorGuidField returned, since FixedGuidOf is
  // dereferenced.
  return Length >= Field.Offset + Field.Width && SameGuid(*FixedGuidOf(Field), GuidAt(Bytes + Field.Offset));
}

NodeView ViewOf(const NodeKeyword &Row) { return {Ucs2ToUtf8(Row.Keyword), Row.Layout}; }

// The row that names a node: the one of its Vendor GUID, else the first of
// its type and subtype; generic rows name none. False for a node that no row
// and no keywordless node describes.
bool FindView(const UINT8 *Bytes, size_t Length, UINT8 Type, UINT8 SubType, NodeView *View) {
  // The first plain row is only remembered and the search goes on, because a row further down
  // whose GUID matches names the node more exactly.
  const NodeKeyword *First = nullptr;
  for (UINTN Index = 0; Index < NodeKeywordCount; ++Index) {
    const NodeKeyword &Row = NodeKeywordTable[Index];
    if (Row.Shape == NodeShape::Generic || Row.Type != Type || Row.SubType != SubType) continue;
    const NodeField *Vendor = VendorGuidField(Row);
    // A row with a fixed GUID never becomes the fallback, so a node with a different GUID is not
    // shown under that row's keyword.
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
  // Reached only when no keyword row fits, so a keyword wins over a keywordless name for the same
  // type and subtype.
  for (UINTN Index = 0; Index < KeywordlessNodeCount; ++Index) {
    const KeywordlessNode &Node = KeywordlessNodes[Index];
    if (Node.Type == Type && Node.SubType == SubType) {
      *View = {Ucs2ToUtf8(Node.Name), Node.Layout};
      return true;
    }
  }
  return false;
}

// The keyword that fixes a GUID, for naming it.
const CHAR16 *KeywordFixing(const EFI_GUID &Guid) {
  // Looks at every field of every row, not just a leading Vendor GUID; where several rows fix the
  // same GUID, the first one names it.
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
    // Group holds exactly a colon, four digits and the NUL. Zero groups are written out, never
    // shortened to "::".
    snprintf(Group, sizeof(Group), "%s%02x%02x", Index == 0 ? "" : ":", Bytes[Index], Bytes[Index + 1]);
    Text += Group;
  }
  return Text;
}

std::string AsciiValue(const UINT8 *Bytes, size_t Count) {
  std::string Text = "\"";
  for (size_t Index = 0; Index < Count; ++Index) {
    UINT8 Character = Bytes[Index];
    // The quote and the backslash are escaped as well, so a '"' in the data shows as \x22 and
    // cannot be taken for the closing one.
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
  // Reads whole pairs only; an odd last byte is never read as half a character.
  for (; Index + 1 < Count; Index += 2) {
    char16_t Character = static_cast<char16_t>(ReadLittleEndian(Bytes + Index, 2));
    if (Character == 0) break;
    Text += Character;
  }
  std::string Value = "\"" + Ucs2ToUtf8(Text) + "\"";
  // The loop stops early only at a NUL, with Index on it. For 10 bytes with the NUL at 4, 10 - 4 -
  // 2 = 4 bytes follow it.
  if (Index + 1 >= Count) return Value + " (no NUL)";
  if (Index + 2 < Count) Value += " (then " + std::to_string(Count - Index - 2) + " bytes after the NUL)";
  return Value;
}

// Renders one field at Offset within the node's Length bytes and returns the
// offset after it.
size_t RenderField(const NodeField &Field, const UINT8 *Bytes, size_t Length, size_t Offset, std::string *Line) {
  *Line += std::string(" ") + Field.Name + "=";
  // Offset is compared first because Length - Offset is unsigned and would wrap. A field of width
  // 0 passes on to its kind. Returning Length leaves no bytes for fields that follow on, and none
  // to show as extra.
  if (Offset > Length || (Field.Width != 0 && Length - Offset < Field.Width)) {
    *Line += "(missing)";
    return Length;
  }
  const UINT8 *At = Bytes + Offset;
  size_t Remaining = Length - Offset;
  switch (Field.Kind) {
    case FieldKind::Number:
      *Line += HexNumber(ReadLittleEndian(At, Field.Width), static_cast<unsigned>(2 * Field.Width));
      return Offset + Field.Width;
    case FieldKind::Guid:
      *Line += GuidValue(At);
      return Offset + Field.Width;
    case FieldKind::Bytes:
      *Line += HexBytes(At, Field.Width);
      return Offset + Field.Width;
    case FieldKind::Ipv4:
      *Line += Ipv4Value(At);
      return Offset + Field.Width;
    case FieldKind::Ipv6:
      *Line += Ipv6Value(At);
      return Offset + Field.Width;
    // The text ends at its first NUL, but the field still takes its full width, so the next one
    // does not shift.
    case FieldKind::AsciiFixed: {
      size_t Count = 0;
      while (Count < Field.Width && At[Count] != 0) ++Count;
      *Line += AsciiValue(At, Count);
      return Offset + Field.Width;
    }
    case FieldKind::AsciiEnd: {
      if (Remaining == 0) {
        *Line += "(missing)";
        return Length;
      }
      size_t Count = 0;
      while (Count < Remaining && At[Count] != 0) ++Count;
      *Line += AsciiValue(At, Count);
      if (Count == Remaining) {
        *Line += " (no NUL)";
        return Length;
      }
      // Steps over the closing NUL: "ab" with its NUL moves the offset by 3.
      return Offset + Count + 1;
    }
    case FieldKind::AsciiRest:
      *Line += AsciiValue(At, Remaining);
      return Length;
    case FieldKind::Ucs2Rest:
      *Line += Ucs2Value(At, Remaining);
      return Length;
    case FieldKind::NumberList:
    case FieldKind::DnsList: {
      // The byte right after the node's header picks the address form for the whole list; entries
      // are Field.Width apart in either form.
      bool Ipv4 = Field.Kind == FieldKind::DnsList && Bytes[4] == 0;
      std::string Values;
      size_t Used = 0;
      // Takes whole entries only: with a width of 16, 18 bytes give one entry and leave 2 for
      // Extra. A list field needs a width above 0, or the loop would not advance.
      for (; Remaining - Used >= Field.Width; Used += Field.Width) {
        if (!Values.empty()) Values += ",";
        if (Field.Kind == FieldKind::NumberList) {
          Values += HexNumber(ReadLittleEndian(At + Used, Field.Width), static_cast<unsigned>(2 * Field.Width));
        } else {
          Values += Ipv4 ? Ipv4Value(At + Used) : Ipv6Value(At + Used);
        }
      }
      *Line += Values.empty() ? "(none)" : Values;
      return Offset + Used;
    }
    case FieldKind::BytesRest:
      *Line += Remaining == 0 ? "(none)" : HexBytes(At, Remaining);
      return Length;
  }
  return Length;
}

}  // namespace

std::string ExplainNode(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Node);
  size_t Length = NodeLength(Node);
  NodeView View;
  bool Known = FindView(Bytes, Length, Node->Type, Node->SubType, &View);

  char Header[64];
  snprintf(Header, sizeof(Header), " %02X/%02X length %zu", Node->Type, Node->SubType, Length);
  std::string Line = (Known ? View.Name : std::string("Unknown")) + Header;
  std::string Fields;
  if (!Known) {
    // The test keeps the unsigned subtraction from wrapping when the length is below the 4-byte
    // header.
    size_t DataLength = Length > 4 ? Length - 4 : 0;
    Fields = " Data=" + (DataLength == 0 ? std::string("(none)") : HexBytes(Bytes + 4, DataLength));
  } else {
    size_t Offset = 4;
    for (UINT8 Index = 0; Index < View.Layout.Count; ++Index) {
      const NodeField &Field = View.Layout.Fields[Index];
      // A fixed offset overrides the running one; only FollowsPrevious fields depend on where the
      // field before them ended.
      Offset = RenderField(Field, Bytes, Length, Field.Offset == FollowsPrevious ? Offset : Field.Offset, &Fields);
    }
    if (Offset < Length) Fields += " Extra=" + HexBytes(Bytes + Offset, Length - Offset);
  }
  // A known node with no fields and no extra bytes shows its header alone, without the colon.
  return Fields.empty() ? Line : Line + ":" + Fields;
}

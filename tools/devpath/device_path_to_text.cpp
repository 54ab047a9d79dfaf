// SPDX-License-Identifier: BSD-2-Clause
#include "tools/devpath/device_path_to_text.h"

#include <algorithm>
#include <cstdio>

#include "devpath/text_to_device_path.h"
#include "support/pool.h"
#include "tools/common/host_text.h"
#include "tools/devpath/field_locator.h"
#include "tools/devpath/keyword_hints.h"

namespace {

// The generic rows' parameters: "Path" gives the type too.
constexpr NodeField PathFields[] = {
    {"Type", 0, 1, FieldKind::Number, FieldText::Decimal, 1, 0, FieldData(UINT64{0})},
    {"SubType", 1, 1, FieldKind::Number, FieldText::Decimal, 2, 0, FieldData(UINT64{0})},
    {"Data", 4, 0, FieldKind::BytesRest, FieldText::HexBytes, 3, 0, FieldData(UINT64{0})},
};
constexpr NodeField TypedGenericFields[] = {
    {"SubType", 1, 1, FieldKind::Number, FieldText::Decimal, 1, 0, FieldData(UINT64{0})},
    {"Data", 4, 0, FieldKind::BytesRest, FieldText::HexBytes, 2, 0, FieldData(UINT64{0})},
};

UINT64 AllOnes(size_t Width) { return Width >= 8 ? ~0ULL : (1ULL << (8 * Width)) - 1; }

UINT64 ReadBigEndian(const UINT8 *Bytes, size_t Width) {
  UINT64 Value = 0;
  for (size_t Index = 0; Index < Width; ++Index) Value = (Value << 8) | Bytes[Index];
  return Value;
}

bool AllZero(const UINT8 *Bytes, size_t Count) {
  return std::all_of(Bytes, Bytes + Count, [](UINT8 Byte) { return Byte == 0; });
}

std::string HexDigitsOf(const UINT8 *Bytes, size_t Count) {
  std::string Text;
  char Digits[3];
  for (size_t Index = 0; Index < Count; ++Index) {
    snprintf(Digits, sizeof(Digits), "%02X", Bytes[Index]);
    Text += Digits;
  }
  return Text;
}

std::string Ipv4Text(const UINT8 *Bytes) {
  return DecimalText(Bytes[0]) + "." + DecimalText(Bytes[1]) + "." + DecimalText(Bytes[2]) + "." +
         DecimalText(Bytes[3]);
}

// The shortest form: lower case, no leading zeros, the longest run of two or
// more zero groups as "::".
std::string Ipv6Text(const UINT8 *Bytes) {
  UINT16 Groups[8];
  for (size_t Index = 0; Index < 8; ++Index) Groups[Index] = static_cast<UINT16>(ReadBigEndian(Bytes + 2 * Index, 2));
  size_t RunStart = 8, RunLength = 0;
  for (size_t Start = 0; Start < 8;) {
    size_t End = Start;
    while (End < 8 && Groups[End] == 0) ++End;
    if (End - Start > RunLength && End - Start >= 2) {
      RunStart = Start;
      RunLength = End - Start;
    }
    Start = End == Start ? Start + 1 : End;
  }
  std::string Text;
  char Group[8];
  for (size_t Index = 0; Index < 8; ++Index) {
    if (Index == RunStart) {
      Text += "::";
      Index += RunLength - 1;
      continue;
    }
    if (!Text.empty() && Text.back() != ':') Text += ":";
    snprintf(Group, sizeof(Group), "%x", Groups[Index]);
    Text += Group;
  }
  return Text;
}

// A compressed EISA identifier as three letters and four hexadecimal digits;
// none, the empty text, for 0.
std::string EisaIdText(UINT64 Value) {
  if (Value == 0) return {};
  char Text[8];
  snprintf(Text, sizeof(Text), "%c%c%c%04X", static_cast<char>('@' + ((Value >> 10) & 0x1F)),
           static_cast<char>('@' + ((Value >> 5) & 0x1F)), static_cast<char>('@' + (Value & 0x1F)),
           static_cast<unsigned>((Value >> 16) & 0xFFFF));
  return Text;
}

// The characters of a text field: 8-bit ones up to a zero byte, or UCS-2 ones
// up to a NUL.
std::string CharactersOf(const FieldSpan &Span, const UINT8 *Bytes) {
  std::u16string Text;
  const UINT8 *At = Bytes + Span.Offset;
  if (Span.Field->Kind == FieldKind::Ucs2Rest) {
    for (size_t Index = 0; Index + 1 < Span.Size; Index += 2) {
      char16_t Character = static_cast<char16_t>(ReadLittleEndian(At + Index, 2));
      if (Character == 0) break;
      Text += Character;
    }
  } else {
    for (size_t Index = 0; Index < Span.Size && At[Index] != 0; ++Index) Text += static_cast<char16_t>(At[Index]);
  }
  return Ucs2ToUtf8(Text);
}

// The standard word for WordValue: the first non-empty word of that value,
// else Value's number where the words leave numbers to the text. False when
// no text gives it.
bool WordText(const WordTable &Words, UINT64 WordValue, UINT64 Value, std::string *Text) {
  for (UINT8 Index = 0; Index < Words.Count; ++Index) {
    if (Words.Words[Index].Value == WordValue && Words.Words[Index].Word[0] != 0) {
      *Text = Ucs2ToUtf8(Words.Words[Index].Word);
      return true;
    }
  }
  if (Words.OtherIsFixed) return false;
  *Text = DecimalText(Value);
  return true;
}

// The value of the field that reads Parameter (as a Word of Words, when given).
UINT64 SiblingValue(const std::vector<FieldSpan> &Spans, const UINT8 *Bytes, UINT8 Parameter,
                    const WordTable *Words = nullptr) {
  for (const FieldSpan &Span : Spans) {
    const NodeField &Field = *Span.Field;
    bool ByWords = Words == nullptr || (Field.Text == FieldText::Word && Field.Data.Words == Words);
    if (Field.Parameter == Parameter && ByWords) {
      return ReadLittleEndian(Bytes + Span.Offset, Field.Width);
    }
  }
  return 0;
}

// Builds the parameters of one layout's fields into a list.
class ParameterWriter {
 public:
  ParameterWriter(const std::vector<FieldSpan> &Spans, const UINT8 *Bytes) : Spans(Spans), Bytes(Bytes) {}

  // False when the field holds what no text gives.
  bool Write(const FieldSpan &Span) {
    const NodeField &Field = *Span.Field;
    const UINT8 *At = Bytes + Span.Offset;
    UINT64 Number = Field.Kind == FieldKind::Number ? ReadLittleEndian(At, Field.Width) : 0;
    switch (Field.Text) {
      case FieldText::None:
      case FieldText::AddressFamily:
        return true;
      case FieldText::Decimal:
        Add(Field, Field.Parameter, ParameterForm::Number, Number, AllOnes(Field.Width), DecimalText(Number));
        return true;
      case FieldText::Hex:
      case FieldText::HexOrAllOnes:
        Add(Field, Field.Parameter, ParameterForm::Number, Number, AllOnes(Field.Width), HexText(Number));
        return true;
      case FieldText::HexDigits:
        Add(Field, Field.Parameter, ParameterForm::HexNumber, Number, AllOnes(Field.Width), HexText(Number));
        return true;
      case FieldText::ReversedHex: {
        UINT64 Value = ReadBigEndian(At, Field.Width);
        Add(Field, Field.Parameter, ParameterForm::Number, Value, AllOnes(Field.Width), HexText(Value));
        return true;
      }
      case FieldText::EisaId:
        Add(Field, Field.Parameter, ParameterForm::EisaId, Number, AllOnes(Field.Width), EisaIdText(Number));
        return true;
      case FieldText::OptionalEisaId:
        Add(Field, Field.Parameter, ParameterForm::OptionalEisaId, Number, AllOnes(Field.Width),
            Number == 0 ? "0" : EisaIdText(Number));
        return true;
      case FieldText::Guid:
        Add(Field, Field.Parameter, ParameterForm::Guid, 0, 0, GuidText(GuidAt(At)));
        return true;
      case FieldText::Word:
        return AddWord(Field, Field.Parameter, "", *Field.Data.Words, Number, Number, AllOnes(Field.Width));
      case FieldText::Ipv4:
        Add(Field, Field.Parameter, ParameterForm::Ipv4, 0, 0, Ipv4Text(At));
        return true;
      case FieldText::Ipv6:
        Add(Field, Field.Parameter, ParameterForm::Ipv6, 0, 0, Ipv6Text(At));
        return true;
      case FieldText::HexBytes:
        Add(Field, Field.Parameter, ParameterForm::HexBytes, 0, 0, HexDigitsOf(At, Span.Size));
        return true;
      case FieldText::Characters:
      case FieldText::FittedCharacters:
        Add(Field, Field.Parameter, ParameterForm::Characters, 0, 0, CharactersOf(Span, Bytes));
        return true;
      case FieldText::QuotedCharacters:
        return AddQuoted(Field, CharactersOf(Span, Bytes));
      case FieldText::MacAddress:
        return AddMacAddress(Span);
      case FieldText::HdSignature:
        return AddHdSignature(Span);
      case FieldText::SasTopology:
        return AddSasTopology(Field, static_cast<UINT16>(Number));
      case FieldText::Eui64:
        Add(Field, Field.Parameter, ParameterForm::Eui64, 0, 0, Eui64Text(At));
        return true;
      case FieldText::IscsiLoginOptions:
        return AddLoginOptions(Field, Number);
      case FieldText::EachParameter:
        return AddList(Span);
    }
    return false;
  }

  std::vector<ParameterText> Parameters;

 private:
  void Add(const NodeField &Field, size_t Position, ParameterForm Form, UINT64 Value, UINT64 Limit,
           const std::string &Text, const std::string &Part = "") {
    std::string Name = Part.empty() ? Field.Name : std::string(Field.Name) + " " + Part;
    Parameters.push_back({Position, Name, &Field, Form, nullptr, Value, Value, Limit, Text});
  }

  // A word parameter: WordValue is the value of the word that stands for it,
  // Value what a number written for it must be.
  bool AddWord(const NodeField &Field, size_t Position, const std::string &Part, const WordTable &Words, UINT64 Value,
               UINT64 WordValue, UINT64 Limit) {
    std::string Text;
    if (!WordText(Words, WordValue, Value, &Text)) return false;
    Add(Field, Position, ParameterForm::Word, Value, Limit, Text, Part);
    Parameters.back().Words = &Words;
    Parameters.back().WordValue = WordValue;
    return true;
  }

  void AddUnread(const NodeField &Field, size_t First, size_t Last) {
    for (size_t Position = First; Position <= Last; ++Position) {
      Add(Field, Position, ParameterForm::Unread, 0, 0, "0");
    }
  }

  // A text that begins and ends with a double quote keeps them inside a pair.
  bool AddQuoted(const NodeField &Field, const std::string &Text) {
    bool Enclosed = Text.size() >= 2 && Text.front() == '"' && Text.back() == '"';
    Add(Field, Field.Parameter, ParameterForm::Characters, 0, 0, Enclosed ? "\"" + Text + "\"" : Text);
    return true;
  }

  // The interface type, the next parameter, says how much of the address the text holds.
  bool AddMacAddress(const FieldSpan &Span) {
    const NodeField &Field = *Span.Field;
    UINT64 InterfaceType = SiblingValue(Spans, Bytes, static_cast<UINT8>(Field.Parameter + 1));
    size_t Size = MacAddressSize(Field, InterfaceType);
    if (!AllZero(Bytes + Span.Offset + Size, Field.Width - Size)) return false;
    Add(Field, Field.Parameter, ParameterForm::HexBytes, 0, 0, HexDigitsOf(Bytes + Span.Offset, Size));
    return true;
  }

  // The partition format, read from the parameter before by the same words,
  // says how the signature reads.
  bool AddHdSignature(const FieldSpan &Span) {
    const NodeField &Field = *Span.Field;
    const UINT8 *At = Bytes + Span.Offset;
    UINT64 Format = SiblingValue(Spans, Bytes, static_cast<UINT8>(Field.Parameter - 1), Field.Data.Words);
    if (Format == MbrPartitionFormat) {
      if (!AllZero(At + 4, Field.Width - 4)) return false;
      UINT64 Signature = ReadLittleEndian(At, 4);
      char Text[16];
      snprintf(Text, sizeof(Text), "0x%08llX", static_cast<unsigned long long>(Signature));
      Add(Field, Field.Parameter, ParameterForm::Number, Signature, AllOnes(4), Text);
    } else if (Format == GptPartitionFormat) {
      Add(Field, Field.Parameter, ParameterForm::Guid, 0, 0, GuidText(GuidAt(At)));
    } else {
      if (!AllZero(At, Field.Width)) return false;
      AddUnread(Field, Field.Parameter, Field.Parameter);
    }
    return true;
  }

  // Bits 0-3 tell a topology without (1) or with (2) a drive bay, whose number
  // less one stands in bits 8-15; bit 4 marks SATA, bit 5 an external device,
  // bits 6 and 7 the connection. Any other word is the device type's number,
  // and so is 0, NoTopology.
  bool AddSasTopology(const NodeField &Field, UINT16 Topology) {
    const WordTable *Words = Field.Data.Words;
    const size_t Position = Field.Parameter;
    const auto Next = [Position](size_t Offset) { return Position + Offset; };
    UINT16 Kind = Topology & 0x0F;
    bool Described = Kind == 2 || (Kind == 1 && (Topology >> 8) == 0);
    UINT64 DeviceType = !Described ? ~0ULL : static_cast<UINT64>((Topology & 0x10) != 0 ? SataDevice : SasDevice);
    if (Topology == 0) DeviceType = NoTopologyDevice;
    if (!AddWord(Field, Position, "device type", Words[SasDeviceTypeWords], Topology, DeviceType, 0xFFFF)) {
      return false;
    }
    if (!Described) {
      AddUnread(Field, Next(1), Next(3));
      return true;
    }
    UINT64 Location = (Topology >> 5) & 0x1;
    UINT64 Connection = (Topology >> 6) & 0x3;
    UINT64 DriveBay = Kind == 1 ? 0 : (Topology >> 8) + 1;
    Add(Field, Next(3), ParameterForm::Number, DriveBay, 0x100, DecimalText(DriveBay), "drive bay");
    return AddWord(Field, Next(1), "location", Words[SasLocationWords], Location, Location, 0x1) &&
           AddWord(Field, Next(2), "connection", Words[SasConnectionWords], Connection, Connection, 0x3);
  }

  // Each of the three parameters gives the bits of its own words.
  bool AddLoginOptions(const NodeField &Field, UINT64 Options) {
    static const char *const Parts[IscsiLoginWordCount] = {"header digest", "data digest", "authentication"};
    const WordTable *Words = Field.Data.Words;
    UINT64 Covered = 0;
    for (UINTN Index = 0; Index < IscsiLoginWordCount; ++Index) {
      UINT64 Mask = 0;
      for (UINT8 Word = 0; Word < Words[Index].Count; ++Word) Mask |= Words[Index].Words[Word].Value;
      Covered |= Mask;
      UINT64 Bits = Options & Mask;
      if (!AddWord(Field, Field.Parameter + Index, Parts[Index], Words[Index], Bits, Bits, Mask)) {
        return false;
      }
    }
    return (Options & ~Covered) == 0;
  }

  // A list's entries, one parameter each; DNS addresses are all IPv4 when the
  // byte after the header is 0. An IPv4 entry uses 4 of its 16 bytes.
  bool AddList(const FieldSpan &Span) {
    const NodeField &Field = *Span.Field;
    bool Ipv4 = Bytes[sizeof(EFI_DEVICE_PATH_PROTOCOL)] == 0;
    for (size_t Used = 0, Index = 1; Used < Span.Size; Used += Field.Width, ++Index) {
      const UINT8 *At = Bytes + Span.Offset + Used;
      size_t Position = Field.Parameter + Index - 1;
      std::string Part = DecimalText(Index);
      if (Field.Kind == FieldKind::NumberList) {
        UINT64 Value = ReadLittleEndian(At, Field.Width);
        Add(Field, Position, ParameterForm::Number, Value, AllOnes(Field.Width), HexText(Value), Part);
      } else if (Ipv4) {
        if (!AllZero(At + 4, Field.Width - 4)) return false;
        Add(Field, Position, ParameterForm::Ipv4, 0, 0, Ipv4Text(At), Part);
      } else {
        Add(Field, Position, ParameterForm::Ipv6, 0, 0, Ipv6Text(At), Part);
      }
    }
    return true;
  }

  // The first segment is the most significant byte, stored last.
  static std::string Eui64Text(const UINT8 *Bytes) {
    std::string Text;
    for (size_t Index = 8; Index > 0; --Index) {
      if (!Text.empty()) Text += "-";
      Text += HexDigitsOf(Bytes + Index - 1, 1);
    }
    return Text;
  }

  const std::vector<FieldSpan> &Spans;
  const UINT8 *Bytes;
};

std::string JoinParameters(const std::vector<ParameterText> &Parameters) {
  std::vector<std::string> Texts;
  for (const ParameterText &Parameter : Parameters) {
    if (Texts.size() < Parameter.Position) Texts.resize(Parameter.Position);
    Texts[Parameter.Position - 1] = Parameter.Text;
  }
  while (!Texts.empty() && Texts.back().empty()) Texts.pop_back();
  std::string Text;
  for (size_t Index = 0; Index < Texts.size(); ++Index) Text += (Index == 0 ? "" : ",") + Texts[Index];
  return Text;
}

// TRUE when Text converts to the node's very bytes.
bool GivesNode(const std::string &Text, const EFI_DEVICE_PATH_PROTOCOL *Node) {
  std::optional<std::u16string> Wide = Utf8ToUcs2(Text);
  if (!Wide) return false;
  EFI_DEVICE_PATH_PROTOCOL *Built = nullptr;
  EFI_STATUS Status = ConvertTextToDeviceNode(Wide->c_str(), &Built);
  if (EFI_ERROR(Status) || Built == nullptr) return false;
  bool Same =
      NodeLength(Built) == NodeLength(Node) &&
      std::equal(reinterpret_cast<const UINT8 *>(Built), reinterpret_cast<const UINT8 *>(Built) + NodeLength(Built),
                 reinterpret_cast<const UINT8 *>(Node));
  FreeBuffer(Built);
  return Same;
}

// TRUE when a path's text holding Text is split around it alone: it begins
// with no separator and holds ',' and '/' only inside balanced parentheses.
bool StandsAlone(const std::u16string &Text) {
  if (Text.empty() || Text[0] == u'/' || Text[0] == u',' || Text[0] == u'(' || Text[0] == u')') return false;
  long Depth = 0;
  for (char16_t Character : Text) {
    if ((Character == u',' || Character == u'/') && Depth == 0) return false;
    if (Character == u'(') ++Depth;
    if (Character == u')' && --Depth < 0) return false;
  }
  return Depth == 0;
}

bool FixesSome(const NodeKeyword &Row) {
  for (UINT8 Index = 0; Index < Row.Layout.Count; ++Index) {
    if (Row.Layout.Fields[Index].Text == FieldText::None && Row.Layout.Fields[Index].Width != 0) return true;
  }
  return false;
}

// The keyword text of Row for Node, when it gives the node back.
bool KeywordText(const NodeKeyword &Row, const EFI_DEVICE_PATH_PROTOCOL *Node, std::string *Text) {
  std::vector<ParameterText> Parameters;
  if (!WriteParameters(Row, Node, &Parameters)) return false;
  std::string Candidate = Ucs2ToUtf8(Row.Keyword) + "(" + JoinParameters(Parameters) + ")";
  if (!GivesNode(Candidate, Node)) return false;
  *Text = Candidate;
  return true;
}

// The keywords of a node's type and subtype, those that fix fields the node
// holds first: their texts say more with fewer parameters.
std::vector<const NodeKeyword *> KeywordsFor(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  std::vector<const NodeKeyword *> Fixing, Others;
  for (UINTN Index = 0; Index < NodeKeywordCount; ++Index) {
    const NodeKeyword &Row = NodeKeywordTable[Index];
    if (Row.Shape == NodeShape::Generic || Row.Type != Node->Type || Row.SubType != Node->SubType) continue;
    (FixesSome(Row) && HoldsFixedFieldsOf(Node, Row) ? Fixing : Others).push_back(&Row);
  }
  Fixing.insert(Fixing.end(), Others.begin(), Others.end());
  return Fixing;
}

// The generic text: the row of the node's type, else "Path".
std::string GenericText(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  const NodeKeyword *Generic = nullptr;
  for (UINTN Index = 0; Index < NodeKeywordCount; ++Index) {
    const NodeKeyword &Row = NodeKeywordTable[Index];
    if (Row.Shape != NodeShape::Generic) continue;
    if (Row.Type == Node->Type || (Row.Type == 0 && Generic == nullptr)) Generic = &Row;
  }
  std::vector<ParameterText> Parameters;
  WriteParameters(*Generic, Node, &Parameters);
  return Ucs2ToUtf8(Generic->Keyword) + "(" + JoinParameters(Parameters) + ")";
}

}  // namespace

std::string DecimalText(UINT64 Value) { return std::to_string(Value); }

std::string HexText(UINT64 Value) { return HexNumber(Value, 1); }

NodeLayout RowLayout(const NodeKeyword &Row) {
  if (Row.Shape != NodeShape::Generic) return Row.Layout;
  if (Row.Type == 0) return {PathFields, sizeof(PathFields) / sizeof(PathFields[0])};
  return {TypedGenericFields, sizeof(TypedGenericFields) / sizeof(TypedGenericFields[0])};
}

bool WriteParameters(const NodeKeyword &Row, const EFI_DEVICE_PATH_PROTOCOL *Node,
                     std::vector<ParameterText> *Parameters) {
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Node);
  std::vector<FieldSpan> Spans = LocateFields(RowLayout(Row), Bytes, NodeLength(Node));
  ParameterWriter Writer(Spans, Bytes);
  for (const FieldSpan &Span : Spans) {
    if (Span.Missing || !Writer.Write(Span)) return false;
  }
  // The later of two fields that read one parameter stands for it.
  std::vector<ParameterText> &Written = Writer.Parameters;
  std::stable_sort(Written.begin(), Written.end(),
                   [](const ParameterText &A, const ParameterText &B) { return A.Position < B.Position; });
  for (size_t Index = 0; Index + 1 < Written.size();) {
    if (Written[Index].Position == Written[Index + 1].Position) {
      Written.erase(Written.begin() + static_cast<std::ptrdiff_t>(Index));
    } else {
      ++Index;
    }
  }
  *Parameters = Written;
  return true;
}

std::string NodeText(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  std::string Text;
  for (const NodeKeyword *Row : KeywordsFor(Node)) {
    if (KeywordText(*Row, Node, &Text)) return Text;
  }
  NodeView View;
  if (Node->Type == MEDIA_DEVICE_PATH && Node->SubType == MEDIA_FILEPATH_DP && FindView(Node, &View)) {
    // A File Path node is written as its name, unless the name reads as more.
    const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Node);
    Text = CharactersOf(LocateFields(View.Layout, Bytes, NodeLength(Node))[0], Bytes);
    std::u16string Name = Utf8ToUcs2(Text).value_or(u"");
    if (StandsAlone(Name) && FilePathHint(Name).empty() && GivesNode(Text, Node)) return Text;
  }
  return GenericText(Node);
}

std::string PathText(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  std::string Text;
  bool InstanceStart = true;
  for (const EFI_DEVICE_PATH_PROTOCOL *Node = Path; !IsEndEntire(Node); Node = NextNode(Node)) {
    if (Node->Type == END_DEVICE_PATH_TYPE && Node->SubType == END_INSTANCE_DEVICE_PATH_SUBTYPE) {
      Text += ",";
      InstanceStart = true;
      continue;
    }
    if (!InstanceStart) Text += "/";
    Text += NodeText(Node);
    InstanceStart = false;
  }
  return Text;
}

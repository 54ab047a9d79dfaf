// SPDX-License-Identifier: BSD-2-Clause
#include "tools/devpath/other_tools_forms.h"

#include <algorithm>

#include "devpath/text_to_device_path.h"
#include "support/text_readers.h"
#include "tools/common/host_text.h"
#include "tools/devpath/device_path_to_text.h"
#include "tools/devpath/field_locator.h"
#include "tools/devpath/keyword_hints.h"
#include "tools/devpath/text_helpers.h"

namespace {

bool AllHexDigits(const std::u16string &Text) {
  return !Text.empty() && std::all_of(Text.begin(), Text.end(), IsHexDigit);
}

// A hexadecimal number with or without 0x, as the older forms write them.
bool ReadHex(const std::u16string &Text, UINT64 *Value) {
  std::u16string Digits =
      Text.size() > 2 && Text[0] == u'0' && (Text[1] == u'x' || Text[1] == u'X') ? Text.substr(2) : Text;
  if (!AllHexDigits(Digits) || Digits.size() > 16) return false;
  *Value = 0;
  for (char16_t Digit : Digits) *Value = (*Value << 4) | HexDigitValue(Digit);
  return true;
}

std::u16string Wide(const std::string &Text) { return Utf8ToUcs2(Text).value_or(u""); }

// One "Word(...)" of a node text.
struct Segment {
  std::u16string Word;
  std::u16string Parameters;
};

// The "Word(...)" segments of a node text in order, each closed by its
// balanced ')'; *Rest is whatever text follows them.
std::vector<Segment> SplitSegments(const std::u16string &Text, std::u16string *Rest) {
  std::vector<Segment> Segments;
  size_t Cursor = 0;
  while (Cursor < Text.size()) {
    std::u16string Word = LeadingWord(Text.substr(Cursor));
    size_t Close = Word.empty() ? std::u16string::npos : ClosingParenthesis(Text, Cursor + Word.size());
    if (Close == std::u16string::npos) break;
    size_t Open = Cursor + Word.size() + 1;
    Segments.push_back({Word, Text.substr(Open, Close - Open)});
    Cursor = Close + 1;
  }
  *Rest = Text.substr(Cursor);
  return Segments;
}

// The bytes of a node text that is nothing but whole nodes in hexadecimal, as
// older efibootmgr versions print nodes that they cannot name; End Entire
// closes them. False for any other text.
bool ReadRawNodes(const std::u16string &Text, std::vector<UINT8> *Path) {
  if (Text.size() < 8 || Text.size() % 2 != 0 || !AllHexDigits(Text)) return false;
  std::vector<UINT8> Bytes;
  for (size_t Index = 0; Index < Text.size(); Index += 2) {
    Bytes.push_back(static_cast<UINT8>(HexDigitValue(Text[Index]) << 4 | HexDigitValue(Text[Index + 1])));
  }
  // Known node types only: other hexadecimal text is more likely a file name.
  for (size_t Offset = 0; Offset + 4 <= Bytes.size();) {
    UINT8 Type = Bytes[Offset];
    size_t Length = ReadLittleEndian(&Bytes[Offset + 2], 2);
    bool KnownType = (Type >= HARDWARE_DEVICE_PATH && Type <= BBS_DEVICE_PATH) || Type == END_DEVICE_PATH_TYPE;
    if (!KnownType || Length < 4) return false;
    Offset += Length;
  }
  const UINT8 End[] = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0};
  if (!std::equal(End, End + 4, Bytes.end() - 4)) Bytes.insert(Bytes.end(), End, End + 4);
  if (!IsWholePath(Bytes)) return false;
  *Path = Bytes;
  return true;
}

// The standard text of a node given by its bytes.
std::u16string NodeOfBytes(const std::vector<UINT8> &Bytes) {
  return Wide(NodeText(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Bytes.data())));
}

std::vector<UINT8> LittleEndianBytes(UINT64 Value, size_t Width) {
  std::vector<UINT8> Bytes;
  for (size_t Index = 0; Index < Width; ++Index) Bytes.push_back(static_cast<UINT8>(Value >> (8 * Index)));
  return Bytes;
}

// The forms that an older efibootmgr segment uses, and its standard text.
class OlderFormReader {
 public:
  bool Acpi = false, Pci = false, Glued = false, BareHex = false, Raw = false, Unreadable = false;

  std::u16string StandardOf(const Segment &Part) {
    std::vector<std::u16string> Values = SplitAt(Part.Parameters, u',');
    UINT64 First = 0, Second = 0;
    bool Numbers = ReadHex(Values[0], &First) && (Values.size() < 2 || ReadHex(Values[1], &Second));
    if (Part.Word == u"ACPI") {
      Acpi = true;
      if (!Numbers) return Unread();
      std::vector<UINT8> Node = {ACPI_DEVICE_PATH, 0x01, 12, 0};
      for (UINT64 Value : {First, Second}) {
        std::vector<UINT8> Field = LittleEndianBytes(Value, 4);
        Node.insert(Node.end(), Field.begin(), Field.end());
      }
      return NodeOfBytes(Node);
    }
    if (Part.Word == u"PCI") {
      Pci = true;
      if (!Numbers) return Unread();
      return NodeOfBytes({HARDWARE_DEVICE_PATH, 0x01, 6, 0, static_cast<UINT8>(Second), static_cast<UINT8>(First)});
    }
    ToolForm Form;
    if (ReadToolForm(Part.Word + u"(" + Part.Parameters + u")", &Form)) return Form.Standard;
    if (Part.Word == u"HD" && Values.size() == 4 && AllHexDigits(Values[1]) && AllHexDigits(Values[2])) {
      EFI_GUID Guid;
      if (ParseGuidText(Values[3].c_str(), &Guid) == EFI_SUCCESS) {
        BareHex = true;
        return u"HD(" + Values[0] + u",GPT," + Values[3] + u",0x" + Values[1] + u",0x" + Values[2] + u")";
      }
    }
    const NodeKeyword *Keyword = KeywordInOtherCase(Part.Word);
    return (Keyword != nullptr ? std::u16string(Keyword->Keyword) : Part.Word) + u"(" + Part.Parameters + u")";
  }

  // The node text's segments in standard texts, joined by '/'.
  std::u16string StandardOf(const std::u16string &Text) {
    std::vector<UINT8> Path;
    if (ReadRawNodes(Text, &Path)) {
      Raw = true;
      return Wide(PathText(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Path.data())));
    }
    std::u16string Rest;
    std::vector<Segment> Segments = SplitSegments(Text, &Rest);
    // Nodes are keywords, in any letter case, or the forms of tools; a file
    // name may hold other words in parentheses, and stands as it is.
    size_t Nodes = std::count_if(Segments.begin(), Segments.end(), [](const Segment &Part) {
      return KeywordInOtherCase(Part.Word) != nullptr || Part.Word == u"File" || Part.Word == u"FvVol";
    });
    if (Nodes == 0) return Text;
    Glued = Glued || Nodes >= 2;
    // Text after the last node, as the optional data that efibootmgr glues
    // there, is no part of the path.
    std::u16string Standard;
    for (const Segment &Part : Segments) Standard += (Standard.empty() ? u"" : u"/") + StandardOf(Part);
    return Standard;
  }

  std::string Forms() const {
    std::vector<std::string> Found;
    if (Acpi) Found.push_back("ACPI(...)");
    if (Pci) Found.push_back("PCI(...)");
    if (BareHex) Found.push_back("HD(...) with hexadecimal without 0x");
    if (Glued) Found.push_back("nodes glued without '/'");
    if (Raw) Found.push_back("raw node bytes");
    std::string Text;
    for (size_t Index = 0; Index < Found.size(); ++Index) {
      Text += (Index == 0 ? "" : Index + 1 == Found.size() ? " and " : ", ") + Found[Index];
    }
    return Text;
  }

 private:
  std::u16string Unread() {
    Unreadable = true;
    return {};
  }
};

bool AllDecimalDigits(const std::u16string &Text) {
  return !Text.empty() && std::all_of(Text.begin(), Text.end(), IsDecimalDigit);
}

bool IsLetter(char16_t Character) { return (Character | 0x20) >= u'a' && (Character | 0x20) <= u'z'; }

// The standard text of an EFI 1.x HD(PartN,SigX) display, START and SIZE
// standing for what it leaves out; empty for another text.
std::u16string StandardOfHdDisplay(const std::u16string &Text) {
  if (Text.size() < 4 || Text.compare(0, 3, u"HD(") != 0 || Text.back() != u')') return {};
  std::vector<std::u16string> Values = SplitAt(Text.substr(3, Text.size() - 4), u',');
  if (Values.size() != 2 || Values[0].compare(0, 4, u"Part") != 0 || Values[1].compare(0, 3, u"Sig") != 0) return {};
  std::u16string Partition = Values[0].substr(4), Signature = Values[1].substr(3);
  if (!AllDecimalDigits(Partition)) return {};
  EFI_GUID Guid;
  if (ParseGuidText(Signature.c_str(), &Guid) == EFI_SUCCESS && Signature.size() == 36) {
    return u"HD(" + Partition + u",GPT," + Signature + u",START,SIZE)";
  }
  if (!AllHexDigits(Signature) || Signature.size() > 8) return {};
  return u"HD(" + Partition + u",MBR,0x" + Signature + u",START,SIZE)";
}

// The length of the shell mapping name at the start of Text ("fs0:",
// "blk1:", "FS0:", consistent names such as "HD0b:"): letters, then a digit
// and more letters or digits, then ':' at the end or before '\'; 0 for none.
size_t MappingNameLength(const std::u16string &Text) {
  size_t Index = 0;
  while (Index < Text.size() && IsLetter(Text[Index])) ++Index;
  if (Index == 0 || Index == Text.size() || !IsDecimalDigit(Text[Index])) return 0;
  while (Index < Text.size() && (IsLetter(Text[Index]) || IsDecimalDigit(Text[Index]))) ++Index;
  if (Index == Text.size() || Text[Index] != u':') return 0;
  return Index + 1 < Text.size() && Text[Index + 1] != u'\\' ? 0 : Index + 1;
}

}  // namespace

std::string NameDisplayForm(const std::u16string &Text, bool First) {
  std::u16string Standard = StandardOfHdDisplay(Text);
  if (!Standard.empty()) {
    return "is the EFI 1.x display form of a hard drive node, which leaves out the partition's start and size: "
           "write " + Quoted(Standard) + " instead, with the partition's first sector and its size in sectors";
  }
  size_t Length = First ? MappingNameLength(Text) : 0;
  if (Length == 0) return "";
  std::u16string Name = Text.substr(0, Length - 1), Rest = Text.substr(Length);
  return "begins with the shell mapping name " + Quoted(Name + u":") +
         ", which stands for a volume and is no device path: write the volume's device path in its place, as the "
         "shell's \"map -v " + Ucs2ToUtf8(Name) + "\" shows it" +
         (Rest.empty() ? "" : ", followed by " + Quoted(u"/" + Rest));
}

size_t ClosingParenthesis(const std::u16string &Text, size_t Open) {
  size_t Depth = 0;
  for (size_t Index = Open; Index < Text.size(); ++Index) {
    if (Text[Index] == u'(') ++Depth;
    if (Text[Index] == u')' && --Depth == 0) return Index;
  }
  return std::u16string::npos;
}

bool ReadToolForm(const std::u16string &Text, ToolForm *Form) {
  std::u16string Word = LeadingWord(Text);
  if (Word != u"File" && Word != u"FvVol") return false;
  size_t Close = ClosingParenthesis(Text, Word.size());
  if (Close == std::u16string::npos) return false;
  std::u16string Inside = Text.substr(Word.size() + 1, Close - Word.size() - 1);
  Form->Rest = Text.substr(Close + 1);
  if (Word == u"File") {
    Form->Standard = Inside;
    Form->Note = "read as the file path " + Quoted(Inside) + ", which efibootmgr prints as File(...)";
  } else {
    Form->Standard = u"Fv(" + Inside + u")";
    Form->Note = "read as " + Quoted(Form->Standard) + ", the firmware volume that efibootmgr prints as FvVol(...)";
  }
  return true;
}

bool FindOlderForm(const std::vector<NodeSpan> &Nodes, OlderForm *Form) {
  OlderFormReader Reader;
  std::u16string Standard;
  for (const NodeSpan &Node : Nodes) {
    Standard += Reader.StandardOf(Node.Text) + (Node.EndsInstance ? u"," : u"/");
  }
  Form->Forms = Reader.Forms();
  if (Form->Forms.empty()) return false;
  while (!Standard.empty() && Standard.back() == u'/') Standard.pop_back();
  Form->Standard = Reader.Unreadable ? std::u16string() : Standard;
  return true;
}

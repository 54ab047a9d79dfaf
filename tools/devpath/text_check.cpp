// SPDX-License-Identifier: BSD-2-Clause
#include "tools/devpath/text_check.h"

#include <algorithm>

#include "devpath/text_to_device_path.h"
#include "support/text_readers.h"
#include "tools/common/host_text.h"
#include "tools/devpath/device_path_to_text.h"
#include "tools/devpath/text_helpers.h"

namespace {

// Checks whether a built device path node holds what its text says. CheckNodeText finds the
// keyword row of the text, has WriteParameters turn the node back into parameters, and pairs these
// by position with the comma-separated pieces that were written. Compare picks a comparison by the
// parameter's form, and each comparison returns a Verdict: whether the piece stands for the held
// value, what it became and why. Pieces that do not match become one message each. A text without
// a keyword yields no messages.
char16_t UpperCase(char16_t Character) {
  return Character >= u'a' && Character <= u'z' ? static_cast<char16_t>(Character - u'a' + u'A') : Character;
}

std::u16string UpperCase(std::u16string Text) {
  for (char16_t &Character : Text) Character = UpperCase(Character);
  return Text;
}

// Folds a to z only; any other letters must be identical.
bool SameLetters(const std::u16string &First, const std::u16string &Second) {
  return UpperCase(First) == UpperCase(Second);
}

// A text of blanks alone comes out empty, since the second loop stops at Start.
std::u16string Trimmed(const std::u16string &Text) {
  size_t Start = 0, End = Text.size();
  while (Start < End && IsBlank(Text[Start])) ++Start;
  while (End > Start && IsBlank(Text[End - 1])) --End;
  return Text.substr(Start, End - Start);
}

// A text that does not convert becomes the empty text, so callers cannot tell it from an empty
// one.
std::u16string Wide(const std::string &Text) { return Utf8ToUcs2(Text).value_or(u""); }

// A number as it is meant: hexadecimal after 0x (or always, for Hexadecimal),
// else decimal, with blanks around it.
struct MeantNumber {
  bool Valid;        // digits only, at least one
  bool Hexadecimal;  // read as hexadecimal
  bool Overflows;    // beyond 64 bits
  UINT64 Value;
};

// Valid stays false on every early return, while Hexadecimal already tells which base was tried;
// NumberFault needs that to word its reason. Blanks inside the number are refused, blanks around
// it are not.
MeantNumber ReadMeantNumber(const std::u16string &Written, bool Hexadecimal) {
  std::u16string Text = Trimmed(Written);
  MeantNumber Number = {false, Hexadecimal, false, 0};
  size_t Index = 0;
  if (Text.size() >= 2 && Text[0] == u'0' && (Text[1] == u'x' || Text[1] == u'X')) {
    Number.Hexadecimal = true;
    Index = 2;
  }
  UINT64 Base = Number.Hexadecimal ? 16 : 10;
  // Catches an empty text as well as a bare "0x", neither of which has a digit.
  if (Index == Text.size()) return Number;
  for (; Index < Text.size(); ++Index) {
    char16_t Character = Text[Index];
    if (Number.Hexadecimal ? !IsHexDigit(Character) : !IsDecimalDigit(Character)) return Number;
    UINT64 Digit = IsDecimalDigit(Character) ? Character - u'0' : UpperCase(Character) - u'A' + 10;
    // Tests before multiplying, as the product itself would wrap unnoticed. For base 16 and digit
    // F the bound is 0x0FFFFFFFFFFFFFFF, so a seventeenth significant digit sets the flag. The
    // loop still goes on, so that a wrong character further along makes the number invalid rather
    // than too large.
    if (Number.Value > (~0ULL - Digit) / Base) Number.Overflows = true;
    Number.Value = Number.Value * Base + Digit;
  }
  Number.Valid = true;
  return Number;
}

// Why a written number does not stand for Limit-bounded Value; empty when it does.
std::string NumberFault(const MeantNumber &Number, const std::u16string &Written, UINT64 Value, UINT64 Limit,
                        bool *Matches) {
  *Matches = false;
  // The order matters: Value means something only once the number is known to be valid and not to
  // have overflowed. Each fault returns with *Matches still false.
  if (!Number.Valid) {
    std::u16string Text = Trimmed(Written);
    bool HexDigits = !Text.empty() && std::all_of(Text.begin(), Text.end(), IsHexDigit);
    // "1F" gets the hint about 0x, but "FF" does not: without a leading decimal digit it looks
    // like a word rather than a number.
    if (!Number.Hexadecimal && HexDigits && IsDecimalDigit(Text[0])) {
      return "letters in a decimal number; hexadecimal takes 0x";
    }
    return "no number";
  }
  if (Number.Overflows) return "beyond 64 bits";
  if (Number.Value > Limit) return "more than the field holds, " + HexText(Limit);
  *Matches = Number.Value == Value;
  // The reason is also empty when a valid number within Limit differs from Value, so callers must
  // go by *Matches and not by the text.
  return {};
}

std::string WordList(const WordTable &Words) {
  std::string Text;
  for (UINT8 Index = 0; Index < Words.Count; ++Index) {
    // An entry with an empty word would show as a bare comma in the list.
    if (Words.Words[Index].Word[0] == 0) continue;
    Text += (Text.empty() ? "" : ", ") + Ucs2ToUtf8(Words.Words[Index].Word);
  }
  return Text;
}

// The word of Words that Text is, with letter case or without; null for none.
const ParameterWord *FindWord(const WordTable &Words, const std::u16string &Text, bool IgnoreCase) {
  for (UINT8 Index = 0; Index < Words.Count; ++Index) {
    const ParameterWord &Word = Words.Words[Index];
    // With ByFirstCharacter only the first characters count: for a table word "Even", both "E" and
    // "Exact" are found. The first fitting entry in table order wins.
    std::u16string Written = Words.ByFirstCharacter ? Text.substr(0, 1) : Text;
    std::u16string Expected = Words.ByFirstCharacter ? std::u16string(Word.Word).substr(0, 1) : Word.Word;
    if (Written == Expected || (IgnoreCase && SameLetters(Written, Expected))) return &Word;
  }
  return nullptr;
}

// One parameter's comparison: whether what was written stands for what the
// node holds, and why not.
struct Verdict {
  bool Matches;
  // What the node holds, worded for the message after "became".
  std::string Became;
  // May be empty on a mismatch, and may be set on a match, where CheckNodeText ignores it.
  std::string Reason;
};

Verdict CompareNumber(const ParameterText &Parameter, const std::u16string &Written) {
  MeantNumber Number = ReadMeantNumber(Written, Parameter.Form == ParameterForm::HexNumber);
  // The held value is shown in the base that was written, so "0x1F" is set against a hexadecimal
  // number and "31" against a decimal one.
  Verdict Result = {false, Number.Hexadecimal ? HexText(Parameter.Value) : DecimalText(Parameter.Value), {}};
  Result.Reason = NumberFault(Number, Written, Parameter.Value, Parameter.Limit, &Result.Matches);
  return Result;
}

Verdict CompareWord(const ParameterText &Parameter, const std::u16string &Written) {
  const WordTable &Words = *Parameter.Words;
  Verdict Result = {false, Parameter.Text, {}};
  // The exact spelling is tried first, so that a word in the right case never gets the reason
  // about letter case, and words differing only in case stay apart.
  if (const ParameterWord *Word = FindWord(Words, Written, false)) {
    Result.Matches = Word->Value == Parameter.WordValue;
    return Result;
  }
  if (const ParameterWord *Word = FindWord(Words, Written, true)) {
    // The word counts as a match even in another case if the node holds its value; the reason
    // shows only when it does not.
    Result.Matches = Word->Value == Parameter.WordValue;
    Result.Reason = "words match with letter case: " + Quoted(Word->Word);
    return Result;
  }
  MeantNumber Number = ReadMeantNumber(Written, false);
  // In a table whose other values are not fixed, a number stands for itself and is held against
  // the field's limit like any plain number.
  if (Number.Valid && !Words.OtherIsFixed) {
    Result.Became = Number.Hexadecimal ? HexText(Parameter.Value) : DecimalText(Parameter.Value);
    Result.Reason = NumberFault(Number, Written, Parameter.Value, Parameter.Limit, &Result.Matches);
    return Result;
  }
  // Reached by a text that is neither word nor number, which cannot match, and by a number in a
  // table with OtherIsFixed, which matches only if the node happens to hold that value.
  Result.Matches = Number.Valid && Number.Value == Parameter.Value;
  if (!Result.Matches) {
    Result.Reason = "no word of this field (" + WordList(Words) + ")" + (Words.OtherIsFixed ? "" : " and no number");
  }
  return Result;
}

// Three letters and a hexadecimal product number of up to 16 bits.
Verdict CompareEisaId(const ParameterText &Parameter, const std::u16string &Written) {
  Verdict Result = {false, Parameter.Text, "an EISA identifier is three letters and a hexadecimal number, as PNP0A03"};
  std::u16string Held = Wide(Parameter.Text);
  // Three letters alone count as product number 0.
  std::u16string Product = Written.size() > 3 ? Written.substr(3) : u"0";
  for (size_t Index = 0; Index < 3; ++Index) {
    // A text shorter than three characters yields 0 here, which fails the letter range below.
    char16_t Letter = Index < Written.size() ? UpperCase(Written[Index]) : 0;
    if (Letter < u'A' || Letter > u'Z' || Letter != Held[Index]) return Result;
  }
  // Needed before ReadMeantNumber, which would also take blanks or a 0x prefix within the
  // identifier.
  if (!std::all_of(Product.begin(), Product.end(), IsHexDigit)) return Result;
  // The product number is the upper half of the value: PNP0A03 is held as 0x0A0341D0, and shifting
  // by 16 leaves 0x0A03. Five significant digits, as in PNP10A03, exceed 0xFFFF and are reported
  // as more than the field holds. The call also replaces the general reason set at the start.
  Result.Reason = NumberFault(ReadMeantNumber(Product, true), Product, Parameter.Value >> 16, 0xFFFF, &Result.Matches);
  return Result;
}

// Read by the driver's own reader, which writes Bytes only when it accepts the text.
bool ReadAddress(ParameterForm Form, const std::u16string &Text, UINT8 *Bytes) {
  switch (Form) {
    case ParameterForm::Guid:
      return ParseGuidText(Text.c_str(), reinterpret_cast<EFI_GUID *>(Bytes)) == EFI_SUCCESS;
    case ParameterForm::Ipv4:
      return ParseIpv4Text(Text.c_str(), Bytes) == EFI_SUCCESS;
    // Only Ipv6 gets here, since Compare sends just the three address forms to CompareAddress.
    default:
      return ParseIpv6Text(Text.c_str(), Bytes) == EFI_SUCCESS;
  }
}

Verdict CompareAddress(const ParameterText &Parameter, const std::u16string &Written) {
  Verdict Result = {SameLetters(Written, Wide(Parameter.Text)), Parameter.Text, {}};
  // Both buffers start as zeros so that all 16 bytes can be compared even for an IPv4 address,
  // which has only 4. The alignment is for ReadAddress, which treats the buffer as an EFI_GUID.
  alignas(EFI_GUID) UINT8 Meant[16] = {};
  alignas(EFI_GUID) UINT8 Held[16] = {};
  if (!ReadAddress(Parameter.Form, Written, Meant)) {
    static const char *const Names[] = {"GUID (8-4-4-4-12)", "IPv4 address", "IPv6 address"};
    size_t Name = Parameter.Form == ParameterForm::Guid ? 0 : Parameter.Form == ParameterForm::Ipv4 ? 1 : 2;
    Result.Reason = std::string("no ") + Names[Name] + ": it did not read";
  } else if (ReadAddress(Parameter.Form, Wide(Parameter.Text), Held)) {
    // Two spellings that read to the same bytes match, even if their letters differ.
    Result.Matches = Result.Matches || std::equal(Meant, Meant + 16, Held);
  }
  return Result;
}

Verdict CompareHexBytes(const ParameterText &Parameter, const std::u16string &Written) {
  std::u16string Held = Wide(Parameter.Text);
  // Only the written side is folded, so this relies on the parameter's text having its digits in
  // upper case.
  Verdict Result = {UpperCase(Written) == Held, Parameter.Text, {}};
  if (Result.Matches) return Result;
  if (!std::all_of(Written.begin(), Written.end(), IsHexDigit)) {
    Result.Reason = "no hexadecimal digit pairs: it did not read";
  } else if (Written.size() % 2 != 0) {
    Result.Reason = "an odd number of digits";
  } else if (Written.size() > Held.size()) {
    // Two digits make a byte: "AABBCC" against a held "AABB" is reported as going beyond the
    // field's 2 bytes.
    Result.Reason = "digits beyond the field's " + DecimalText(Held.size() / 2) + " bytes are dropped";
  } else {
    Result.Reason = "fewer digits than the field's " + DecimalText(Held.size() / 2) + " bytes";
  }
  return Result;
}

std::u16string Unquoted(const std::u16string &Text) {
  // The size check keeps a lone quotation mark as it is, as it would otherwise count as both the
  // opening and the closing one.
  return Text.size() >= 2 && Text.front() == u'"' && Text.back() == u'"' ? Text.substr(1, Text.size() - 2) : Text;
}

Verdict CompareCharacters(const ParameterText &Parameter, const std::u16string &Written) {
  bool Quoting = Parameter.Field->Text == FieldText::QuotedCharacters;
  std::u16string Meant = Quoting ? Unquoted(Written) : Written;
  std::u16string Held = Quoting ? Unquoted(Wide(Parameter.Text)) : Wide(Parameter.Text);
  Verdict Result = {Meant == Held, Quoted(Wide(Parameter.Text)), {}};
  // Every kind but Ucs2Rest is taken to store one byte per character, so a character 0x0141 would
  // keep only 0x41.
  bool Narrow = Parameter.Field->Kind != FieldKind::Ucs2Rest;
  if (Result.Matches) return Result;
  if (Narrow && std::any_of(Meant.begin(), Meant.end(), [](char16_t Character) { return Character > 0xFF; })) {
    Result.Reason = "characters beyond 8 bits keep only their low byte";
  } else if (Meant.size() > Held.size() && Meant.compare(0, Held.size(), Held) == 0) {
    Result.Reason = "cut to the field's " + DecimalText(Held.size()) + " characters";
  }
  return Result;
}

// Up to eight '-'-separated hexadecimal bytes, the missing ones 0.
Verdict CompareEui64(const ParameterText &Parameter, const std::u16string &Written) {
  Verdict Result = {false, Parameter.Text, {}};
  std::vector<std::u16string> Segments = SplitAt(Written, u'-');
  std::vector<std::u16string> Held = SplitAt(Wide(Parameter.Text), u'-');
  for (size_t Index = 0; Index < Held.size(); ++Index) {
    // A segment left out at the end counts as 0, so "00-11" matches a node whose other six bytes
    // are zero. Segments are compared as numbers, which makes "0" and "00" equal.
    std::u16string Segment = Index < Segments.size() ? Segments[Index] : u"0";
    bool Same = false;
    std::string Fault =
        NumberFault(ReadMeantNumber(Segment, true), Segment, ReadMeantNumber(Held[Index], true).Value, 0xFF, &Same);
    if (!Same) {
      Result.Reason = "byte " + DecimalText(Index + 1) + (Fault.empty() ? " differs" : ": " + Fault);
      return Result;
    }
  }
  // Segments beyond those held make the text a mismatch even when all the earlier ones agree.
  Result.Matches = Segments.size() <= Held.size();
  if (!Result.Matches) Result.Reason = "only eight bytes are read";
  return Result;
}

Verdict Compare(const ParameterText &Parameter, const std::u16string &Written) {
  switch (Parameter.Form) {
    case ParameterForm::Number:
    case ParameterForm::HexNumber:
      return CompareNumber(Parameter, Written);
    case ParameterForm::Word:
      return CompareWord(Parameter, Written);
    case ParameterForm::OptionalEisaId:
      // A leading 0 means that no identifier is given, which matches only a field holding 0.
      // Reading the first character needs a text that is not empty; CheckNodeText skips empty
      // pieces before calling.
      if (Written[0] == u'0') return {Parameter.Value == 0, Parameter.Text, {}};
      return CompareEisaId(Parameter, Written);
    case ParameterForm::EisaId:
      return CompareEisaId(Parameter, Written);
    case ParameterForm::Guid:
    case ParameterForm::Ipv4:
    case ParameterForm::Ipv6:
      return CompareAddress(Parameter, Written);
    case ParameterForm::HexBytes:
      return CompareHexBytes(Parameter, Written);
    case ParameterForm::Characters:
      return CompareCharacters(Parameter, Written);
    case ParameterForm::Eui64:
      return CompareEui64(Parameter, Written);
    case ParameterForm::Unread:
      break;
  }
  // An Unread parameter counts as matching, so nothing is reported for it.
  return {true, {}, {}};
}

// The name of the field that reads Position in Row's text.
std::string FieldAt(const NodeKeyword &Row, size_t Position) {
  // Fields are searched by their Parameter number because the node's order can differ from the
  // text's: Pci is written device first but stores the function first.
  NodeLayout Layout = RowLayout(Row);
  for (UINT8 Index = 0; Index < Layout.Count; ++Index) {
    if (Layout.Fields[Index].Parameter == Position) return Layout.Fields[Index].Name;
  }
  return {};
}

// A field read only together with another is passed over without it.
std::string RequiresReason(const NodeKeyword &Row, const ParameterText &Parameter,
                           const std::vector<std::u16string> &Written) {
  UINT8 Requires = Parameter.Field->Requires;
  // Requires counts positions from 1, with 0 for none. The size is tested first, so that a list
  // ending before that position is not read past its end.
  if (Requires == 0 || (Requires <= Written.size() && !Written[Requires - 1].empty())) return {};
  return "read only together with " + FieldAt(Row, Requires);
}

// A node text's keyword row and its parts, as the converter splits them.
struct KeywordText {
  const NodeKeyword *Row;     // null when no keyword matches (a File Path node)
  std::u16string Parameters;  // between '(' and the first ')' after it
  std::u16string Rest;        // after that ')', which the converter drops
};

KeywordText SplitKeywordText(const std::u16string &Text) {
  for (UINTN Index = 0; Index < NodeKeywordCount; ++Index) {
    const NodeKeyword &Row = NodeKeywordTable[Index];
    // The '(' belongs to the comparison, so "Pci" does not claim a text such as "PciRoot(0x0)".
    // Letter case must agree.
    std::u16string Opening = std::u16string(Row.Keyword) + u"(";
    if (Text.compare(0, Opening.size(), Opening) != 0) continue;
    // The first ')' ends the parameters even if another '(' was opened in between:
    // "Pci(0x1F,0x2)x" gives the parameters "0x1F,0x2" and the rest "x".
    size_t Closing = Text.find(u')', Opening.size());
    if (Closing == std::u16string::npos) continue;
    return {&Row, Text.substr(Opening.size(), Closing - Opening.size()), Text.substr(Closing + 1)};
  }
  return {nullptr, {}, {}};
}

}  // namespace

std::vector<std::string> CheckNodeText(const std::u16string &Text, const EFI_DEVICE_PATH_PROTOCOL *Node) {
  std::vector<std::string> Differences;
  KeywordText Split = SplitKeywordText(Text);
  if (Split.Row == nullptr) return Differences;
  std::vector<ParameterText> Parameters;
  // If the parameters cannot be written, the fields go unchecked, but text after the ')' is still
  // reported below.
  if (WriteParameters(*Split.Row, Node, &Parameters)) {
    std::vector<std::u16string> Written = SplitAt(Split.Parameters, u',');
    // Empty parentheses hold no parameters, whatever SplitAt makes of an empty text.
    if (Split.Parameters.empty()) Written.clear();
    for (size_t Index = 0; Index < Written.size(); ++Index) {
      // A parameter left out, as the second in "1,,3", claims nothing that could be compared.
      if (Written[Index].empty()) continue;
      size_t Position = Index + 1;
      auto Found = std::find_if(Parameters.begin(), Parameters.end(),
                                [Position](const ParameterText &Parameter) { return Parameter.Position == Position; });
      // No parameter has this position, as when more are written than the keyword takes.
      if (Found == Parameters.end()) {
        Differences.push_back("parameter " + DecimalText(Index + 1) + " " + Quoted(Written[Index]) + " is not read");
        continue;
      }
      Verdict Result = Compare(*Found, Written[Index]);
      if (Result.Matches) continue;
      std::string Reason = Result.Reason;
      std::string Requires = RequiresReason(*Split.Row, *Found, Written);
      // A missing companion field explains the mismatch better than the comparison's own reason,
      // so it takes its place.
      if (!Requires.empty()) Reason = Requires;
      Differences.push_back("field " + Found->Name + ": " + Quoted(Written[Index]) + " became " + Result.Became +
                            (Reason.empty() ? "" : " (" + Reason + ")"));
    }
  }
  if (!Split.Rest.empty()) Differences.push_back("drops " + Quoted(Split.Rest) + " after its ')'");
  return Differences;
}

// SPDX-License-Identifier: BSD-2-Clause
#include "tools/devpath/boot_entry.h"

#include "tools/devpath/keyword_hints.h"
#include "tools/devpath/other_tools_forms.h"
#include "tools/devpath/text_helpers.h"

namespace {

// Where a path text that starts at Start ends: after its last "Word(...)"
// node, the nodes separated by '/' or ',' or glued together, as older
// versions print them. A node without parentheses, a file path as newer
// versions print it, runs to the end of the line, and so does a text
// without nodes.
size_t PathEnd(const std::u16string &Text, size_t Start) {
  size_t End = Start;
  for (size_t Cursor = Start; Cursor < Text.size();) {
    std::u16string Word = LeadingWord(Text.substr(Cursor));
    size_t Close = Word.empty() ? std::u16string::npos : ClosingParenthesis(Text, Cursor + Word.size());
    // Optional data glued to the last node, else a node without parentheses.
    if (Close == std::u16string::npos) return Cursor == End && End != Start ? End : Text.size();
    End = Close + 1;
    Cursor = End < Text.size() && (Text[End] == u'/' || Text[End] == u',') ? End + 1 : End;
  }
  return End;
}

}  // namespace

bool IsBootEntryLine(const std::u16string &Line) {
  if (Line.compare(0, 4, u"Boot") != 0 || Line.size() < 8) return false;
  for (size_t Index = 4; Index < 8; ++Index) {
    if (!IsHexDigit(Line[Index])) return false;
  }
  return Line.size() == 8 || Line[8] == u'*' || IsBlank(Line[8]);
}

bool ReadBootEntry(const std::u16string &Line, BootEntry *Entry, std::string *Fault) {
  if (!IsBootEntryLine(Line)) {
    *Fault = "no efibootmgr boot entry: it does not begin with BootXXXX";
    return false;
  }
  size_t Label = 8;
  if (Label < Line.size() && Line[Label] == u'*') ++Label;
  while (Label < Line.size() && IsBlank(Line[Label])) ++Label;
  size_t Tab = Line.find(u'\t', Label);
  if (Tab == std::u16string::npos) {
    *Fault = "no TAB between the label and the path (efibootmgr prints paths with -v)";
    return false;
  }
  size_t Start = Tab + 1;
  size_t End = PathEnd(Line, Start);
  Entry->Name = Line.substr(0, 8);
  Entry->Label = Line.substr(Label, Tab - Label);
  Entry->Path = Line.substr(Start, End - Start);
  Entry->OptionalData = Line.substr(End);
  if (Entry->Path.empty()) {
    *Fault = "no path after the label";
    return false;
  }
  return true;
}

std::u16string PathBytesOf(const std::u16string &Line) {
  size_t Start = 0;
  while (Start < Line.size() && IsBlank(Line[Start])) ++Start;
  return Line.compare(Start, 3, u"dp:") == 0 ? Line.substr(Start + 3) : std::u16string();
}

// SPDX-License-Identifier: BSD-2-Clause
#include "tools/devpath/keyword_hints.h"

#include <algorithm>
#include <vector>

#include "tools/common/host_text.h"
#include "tools/devpath/text_helpers.h"

namespace {

bool IsWordCharacter(char16_t Character) {
  return (Character >= u'A' && Character <= u'Z') || (Character >= u'a' && Character <= u'z') ||
         (Character >= u'0' && Character <= u'9') || Character == u'-' || Character == u'_';
}

bool IsKeyword(const std::u16string &Word) {
  for (UINTN Row = 0; Row < NodeKeywordCount; ++Row) {
    if (Word == NodeKeywordTable[Row].Keyword) return true;
  }
  return false;
}

char16_t LowerCase(char16_t Character) {
  return Character >= u'A' && Character <= u'Z' ? static_cast<char16_t>(Character - u'A' + u'a') : Character;
}

// Levenshtein distance with the case of ASCII letters ignored, so 0 means the same word up to
// case. Only two rows of the table are kept. "Stat" is 2 from "Sata": one inserted 'a' and one
// dropped 't'.
size_t EditDistance(const std::u16string &First, const std::u16string &Second) {
  std::vector<size_t> Previous(Second.size() + 1), Current(Second.size() + 1);
  for (size_t Column = 0; Column <= Second.size(); ++Column) Previous[Column] = Column;
  for (size_t Row = 1; Row <= First.size(); ++Row) {
    Current[0] = Row;
    for (size_t Column = 1; Column <= Second.size(); ++Column) {
      size_t Substitution = Previous[Column - 1] + (LowerCase(First[Row - 1]) == LowerCase(Second[Column - 1]) ? 0 : 1);
      Current[Column] = std::min({Previous[Column] + 1, Current[Column - 1] + 1, Substitution});
    }
    std::swap(Previous, Current);
  }
  // The last swap left the finished row in Previous. For an empty First no row runs, and the
  // starting row gives Second's length.
  return Previous[Second.size()];
}

}  // namespace

std::string FilePathHint(const std::u16string &Text) {
  size_t Start = 0;
  while (Start < Text.size() && IsBlank(Text[Start])) ++Start;
  size_t WordEnd = Start;
  while (WordEnd < Text.size() && IsWordCharacter(Text[WordEnd])) ++WordEnd;
  size_t Open = WordEnd;
  while (Open < Text.size() && IsBlank(Text[Open])) ++Open;
  // Without a word, or without a '(' behind it, the text is an ordinary file name and needs no
  // hint.
  if (WordEnd == Start || Open == Text.size() || Text[Open] != u'(') return {};

  std::u16string Word = Text.substr(Start, WordEnd - Start);
  std::string Name = Quoted(Word);
  if (IsKeyword(Word)) {
    // The leading blank is named first, so a text with blanks both before and after its keyword
    // gets only this reason.
    if (Start != 0) return "a blank stands before the keyword " + Name;
    if (Open != WordEnd) return "the keyword " + Name + " is not directly followed by '('";
    return {};  // the keyword itself built the File Path node ("Path", "MediaPath")
  }
  std::string Reason = Name + " is no keyword";
  std::string Nearest = NearestKeyword(Word);
  if (!Nearest.empty()) Reason += " (did you mean " + Nearest + "?)";
  return Reason;
}

std::string NearestKeyword(const std::u16string &Word) {
  std::vector<std::u16string> Nearest;
  // One above the largest distance allowed, so the first keyword within its limit is taken.
  size_t BestDistance = 3;
  for (UINTN Row = 0; Row < NodeKeywordCount; ++Row) {
    std::u16string Keyword = NodeKeywordTable[Row].Keyword;
    size_t Distance = EditDistance(Word, Keyword);
    // Letter case alone is the likeliest slip: it wins over any other edit.
    if (Distance == 0) return Quoted(Keyword);
    // A short keyword is near too many words to suggest it past one edit.
    size_t Allowed = Keyword.size() <= 3 ? 1 : 2;
    // An equal distance passes both tests, so ties are collected in table order; only a strictly
    // smaller one clears the list.
    if (Distance > Allowed || Distance > BestDistance) continue;
    if (Distance < BestDistance) Nearest.clear();
    BestDistance = Distance;
    Nearest.push_back(Keyword);
  }
  std::string Text;
  for (size_t Index = 0; Index < Nearest.size(); ++Index) {
    // Three names read "A", "B" or "C", two read "A" or "B".
    if (Index != 0) Text += Index + 1 == Nearest.size() ? " or " : ", ";
    Text += Quoted(Nearest[Index]);
  }
  return Text;
}

// A word spelt exactly like its keyword matches too, so a caller after a case slip alone must rule
// that out itself.
const NodeKeyword *KeywordInOtherCase(const std::u16string &Word) {
  for (UINTN Row = 0; Row < NodeKeywordCount; ++Row) {
    std::u16string Keyword = NodeKeywordTable[Row].Keyword;
    // Distance 0 implies equal sizes; comparing them first saves working out the distance for the
    // other rows.
    if (Keyword.size() == Word.size() && EditDistance(Word, Keyword) == 0) return &NodeKeywordTable[Row];
  }
  return nullptr;
}

// Blanks are not skipped here, unlike in FilePathHint: " Pci(" and "Pci (" both give an empty
// word.
std::u16string LeadingWord(const std::u16string &Text) {
  size_t End = 0;
  while (End < Text.size() && IsWordCharacter(Text[End])) ++End;
  return End != 0 && End < Text.size() && Text[End] == u'(' ? Text.substr(0, End) : std::u16string();
}

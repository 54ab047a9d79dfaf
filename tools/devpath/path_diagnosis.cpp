#include "tools/devpath/path_diagnosis.h"

#include <algorithm>

#include "devpath/device_path_text.h"
#include "devpath/node_keyword_table.h"
#include "support/pool.h"
#include "support/status_text.h"
#include "tools/common/host_text.h"

namespace {

struct NodeText {
  std::u16string Text;
  bool EndsInstance;
};

// The node texts in the order the converter meets them, and whether the text
// ran out inside parentheses (the converter then drops that node and all
// after it).
struct SplitText {
  std::vector<NodeText> Nodes;
  std::u16string Unbalanced;
};

bool IsLeadingSeparator(char16_t Character) {
  return Character == u'/' || Character == u',' || Character == u'(' || Character == u')';
}

SplitText SplitNodes(const std::u16string &Text) {
  SplitText Split;
  size_t Cursor = 0;
  while (Cursor < Text.size()) {
    while (Cursor < Text.size() && IsLeadingSeparator(Text[Cursor])) ++Cursor;
    long Depth = 0;
    size_t End = Cursor;
    for (; End < Text.size(); ++End) {
      if (Depth == 0 && (Text[End] == u',' || Text[End] == u'/')) break;
      if (Text[End] == u'(') ++Depth;
      if (Text[End] == u')') --Depth;
    }
    if (End == Text.size() && Depth != 0) {
      Split.Unbalanced = Text.substr(Cursor);
      break;
    }
    Split.Nodes.push_back({Text.substr(Cursor, End - Cursor), End < Text.size() && Text[End] == u','});
    Cursor = End < Text.size() ? End + 1 : End;
  }
  return Split;
}

std::string Quoted(const std::u16string &Text) { return "\"" + Ucs2ToUtf8(Text) + "\""; }

std::string StatusName(EFI_STATUS Status) {
  const CHAR8 *Text = StatusText(Status);
  return Text != nullptr ? reinterpret_cast<const char *>(Text) : HexNumber(Status, 16);
}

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

// Why a File Path node was built from text that looks like "Word(...)", or
// empty when the text looks like a plain file name.
std::string KeywordLikeReason(const std::u16string &Text) {
  size_t Start = 0;
  while (Start < Text.size() && (Text[Start] == u' ' || Text[Start] == u'\t')) ++Start;
  size_t WordEnd = Start;
  while (WordEnd < Text.size() && IsWordCharacter(Text[WordEnd])) ++WordEnd;
  size_t Open = WordEnd;
  while (Open < Text.size() && (Text[Open] == u' ' || Text[Open] == u'\t')) ++Open;
  if (WordEnd == Start || Open == Text.size() || Text[Open] != u'(') return {};

  std::u16string Word = Text.substr(Start, WordEnd - Start);
  std::string Name = Quoted(Word);
  if (IsKeyword(Word)) {
    if (Start != 0) return "a blank stands before the keyword " + Name;
    if (Open != WordEnd) return "the keyword " + Name + " is not directly followed by '('";
    return {};  // the keyword itself built the File Path node ("Path", "MediaPath")
  }
  std::string Reason = Name + " is no keyword";
  std::string Nearest = NearestKeyword(Word);
  if (!Nearest.empty()) Reason += " (did you mean " + Nearest + "?)";
  return Reason;
}

char16_t LowerCase(char16_t Character) {
  return Character >= u'A' && Character <= u'Z' ? static_cast<char16_t>(Character - u'A' + u'a') : Character;
}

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
  return Previous[Second.size()];
}

// Appends Node to *Path (null: the empty path);
// the old path is released. On a refused append *Path stays as it was.
EFI_STATUS AppendToPath(EFI_DEVICE_PATH_PROTOCOL **Path, const EFI_DEVICE_PATH_PROTOCOL *Node) {
  EFI_DEVICE_PATH_PROTOCOL *Longer = nullptr;
  EFI_STATUS Status = AppendNodeToPath(*Path, Node, &Longer);
  if (EFI_ERROR(Status)) return Status;
  FreeBuffer(*Path);
  *Path = Longer;
  return EFI_SUCCESS;
}

// Converts each node text on its own and appends it, naming every node that
// the whole conversion loses, refuses or takes as a file name.
VOID DiagnoseNodes(const SplitText &Split, PathDiagnosis *Diagnosis) {
  EFI_DEVICE_PATH_PROTOCOL EndInstance = EndEntireTemplate;
  EndInstance.SubType = END_INSTANCE_DEVICE_PATH_SUBTYPE;
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  size_t Number = 0;
  for (const NodeText &Node : Split.Nodes) {
    if (Node.Text.empty()) continue;
    std::string Name = "node " + std::to_string(++Number) + " " + Quoted(Node.Text);
    EFI_DEVICE_PATH_PROTOCOL *Built = nullptr;
    EFI_STATUS Status = ConvertTextToDeviceNode(Node.Text.c_str(), &Built);
    if (EFI_ERROR(Status)) {
      Diagnosis->Errors.push_back(Name + " is refused: " + StatusName(Status));
    } else if (Built == nullptr) {
      Diagnosis->Errors.push_back(Name + " builds no node");
    } else {
      if (Built->Type == MEDIA_DEVICE_PATH && Built->SubType == MEDIA_FILEPATH_DP) {
        std::string Reason = KeywordLikeReason(Node.Text);
        if (!Reason.empty()) Diagnosis->Warnings.push_back(Name + " became a File Path node: " + Reason);
      }
      Status = AppendToPath(&Path, Built);
      if (EFI_ERROR(Status)) {
        Diagnosis->Errors.push_back(Name + " makes the path invalid: " + StatusName(Status));
      }
      FreeBuffer(Built);
    }
    if (Node.EndsInstance) AppendToPath(&Path, &EndInstance);
  }
  if (!Split.Unbalanced.empty()) {
    Diagnosis->Errors.push_back("node " + std::to_string(Number + 1) + " " + Quoted(Split.Unbalanced) +
                                " has unbalanced parentheses: it and everything after it are lost");
  }
  if (Path != nullptr) FreeBuffer(Path);
}

}  // namespace

std::string NearestKeyword(const std::u16string &Word) {
  std::vector<std::u16string> Nearest;
  size_t BestDistance = 3;
  for (UINTN Row = 0; Row < NodeKeywordCount; ++Row) {
    std::u16string Keyword = NodeKeywordTable[Row].Keyword;
    size_t Distance = EditDistance(Word, Keyword);
    // Letter case alone is the likeliest slip: it wins over any other edit.
    if (Distance == 0) return Quoted(Keyword);
    // A short keyword is near too many words to suggest it past one edit.
    size_t Allowed = Keyword.size() <= 3 ? 1 : 2;
    if (Distance > Allowed || Distance > BestDistance) continue;
    if (Distance < BestDistance) Nearest.clear();
    BestDistance = Distance;
    Nearest.push_back(Keyword);
  }
  std::string Text;
  for (size_t Index = 0; Index < Nearest.size(); ++Index) {
    if (Index != 0) Text += Index + 1 == Nearest.size() ? " or " : ", ";
    Text += Quoted(Nearest[Index]);
  }
  return Text;
}

PathDiagnosis DiagnoseText(const std::u16string &Text) {
  PathDiagnosis Diagnosis{};
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  Diagnosis.Status = ConvertTextToDevicePath(Text.c_str(), &Path);
  if (Path != nullptr) {
    const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Path);
    Diagnosis.Path.assign(Bytes, Bytes + MeasureDevicePath(Path));
    FreeBuffer(Path);
  }
  DiagnoseNodes(SplitNodes(Text), &Diagnosis);
  if (Text.empty()) {
    Diagnosis.Errors.push_back("the empty text converts to nothing");
  } else if (EFI_ERROR(Diagnosis.Status)) {
    Diagnosis.Errors.push_back("the conversion fails: " + StatusName(Diagnosis.Status));
  } else if (Diagnosis.Path.size() == EndNodeLength) {
    Diagnosis.Errors.push_back("it converts to nothing: the empty path");
  }
  return Diagnosis;
}

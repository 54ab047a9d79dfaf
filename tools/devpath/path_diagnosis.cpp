// SPDX-License-Identifier: BSD-2-Clause
#include "tools/devpath/path_diagnosis.h"

#include <optional>

#include "devpath/text_to_device_path.h"
#include "support/pool.h"
#include "tools/common/host_text.h"
#include "tools/devpath/keyword_hints.h"
#include "tools/devpath/other_tools_forms.h"
#include "tools/devpath/text_check.h"
#include "tools/devpath/text_helpers.h"

namespace {

struct NodeText {
  std::u16string Text;
  bool EndsInstance;
  size_t Column;  // of its first character
};

// The node texts in the order the converter meets them, the parentheses it
// passes over in front of them, and the text that runs out inside
// parentheses (the converter then drops that node and all after it).
struct SplitText {
  std::vector<NodeText> Nodes;
  std::vector<std::pair<char16_t, size_t>> PassedOver;  // parentheses and their columns
  std::u16string Unbalanced;
  std::string UnbalancedAt;  // the '(' never closed or the ')' that closes none, and its column
};

bool IsLeadingSeparator(char16_t Character) {
  return Character == u'/' || Character == u',' || Character == u'(' || Character == u')';
}

// The parenthesis that leaves a node text unbalanced, with its column: the
// first ')' without a '(' before it, else the outermost '(' never closed.
std::string UnbalancedParenthesis(const std::u16string &Text, size_t Column) {
  std::vector<size_t> Open;
  for (size_t Index = 0; Index < Text.size(); ++Index) {
    if (Text[Index] == u'(') Open.push_back(Index);
    if (Text[Index] != u')') continue;
    if (Open.empty()) return "the ')' at column " + std::to_string(Column + Index) + " closes none";
    Open.pop_back();
  }
  return "the '(' at column " + std::to_string(Column + (Open.empty() ? 0 : Open.front())) + " is never closed";
}

SplitText SplitNodes(const std::u16string &Text) {
  SplitText Split{};
  size_t Cursor = 0;
  while (Cursor < Text.size()) {
    for (; Cursor < Text.size() && IsLeadingSeparator(Text[Cursor]); ++Cursor) {
      if (Text[Cursor] == u'(' || Text[Cursor] == u')') Split.PassedOver.push_back({Text[Cursor], Cursor + 1});
    }
    long Depth = 0;
    size_t End = Cursor;
    for (; End < Text.size(); ++End) {
      if (Depth == 0 && (Text[End] == u',' || Text[End] == u'/')) break;
      if (Text[End] == u'(') ++Depth;
      if (Text[End] == u')') --Depth;
    }
    if (End == Text.size() && Depth != 0) {
      Split.Unbalanced = Text.substr(Cursor);
      Split.UnbalancedAt = UnbalancedParenthesis(Split.Unbalanced, Cursor + 1);
      break;
    }
    Split.Nodes.push_back({Text.substr(Cursor, End - Cursor), End < Text.size() && Text[End] == u',', Cursor + 1});
    Cursor = End < Text.size() ? End + 1 : End;
  }
  return Split;
}

std::vector<UINT8> PathBytes(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Path);
  return std::vector<UINT8>(Bytes, Bytes + MeasureDevicePath(Path));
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

// The messages about one converted node: a text without a keyword that
// looks like one, every field that converts otherwise than written.
VOID CheckNode(const std::string &Name, const std::u16string &Text, const EFI_DEVICE_PATH_PROTOCOL *Built,
               PathDiagnosis *Diagnosis) {
  if (Built->Type == MEDIA_DEVICE_PATH && Built->SubType == MEDIA_FILEPATH_DP) {
    std::string Hint = FilePathHint(Text);
    if (!Hint.empty()) Diagnosis->Warnings.push_back(Name + " became a File Path node: " + Hint);
  }
  for (const std::string &Difference : CheckNodeText(Text, Built)) {
    Diagnosis->Warnings.push_back(Name + " " + Difference);
  }
}

// Converts each node text on its own, read as meant where it is in a tool's
// form, and appends it, naming every node that the whole conversion loses,
// refuses, takes as a file name or converts otherwise than written. The path
// so built when a form was read (empty when a node failed), else nothing.
std::optional<std::vector<UINT8>> DiagnoseNodes(const SplitText &Split, PathDiagnosis *Diagnosis) {
  EFI_DEVICE_PATH_PROTOCOL EndInstance = EndEntireTemplate;
  EndInstance.SubType = END_INSTANCE_DEVICE_PATH_SUBTYPE;
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  size_t Number = 0;
  bool Read = false, Failed = false;
  for (const NodeText &Node : Split.Nodes) {
    if (Node.Text.empty()) continue;
    std::string Name = "node " + std::to_string(++Number) + " " + Quoted(Node.Text);
    std::u16string Text = Node.Text;
    ToolForm Form;
    if (ReadToolForm(Node.Text, &Form)) {
      Diagnosis->Notes.push_back(Name + " is " + Form.Note);
      if (!Form.Rest.empty()) Diagnosis->Warnings.push_back(Name + " drops " + Quoted(Form.Rest) + " after its ')'");
      Text = Form.Standard;
      Read = true;
    }
    EFI_DEVICE_PATH_PROTOCOL *Built = nullptr;
    EFI_STATUS Status = ConvertTextToDeviceNode(Text.c_str(), &Built);
    if (EFI_ERROR(Status)) {
      Diagnosis->Errors.push_back(Name + " is refused: " + StatusName(Status));
      Failed = true;
    } else if (Built == nullptr) {
      Diagnosis->Errors.push_back(Name + " builds no node");
    } else {
      CheckNode(Name, Text, Built, Diagnosis);
      Status = AppendToPath(&Path, Built);
      if (EFI_ERROR(Status)) {
        Diagnosis->Errors.push_back(Name + " makes the path invalid: " + StatusName(Status));
        Failed = true;
      }
      FreeBuffer(Built);
    }
    if (Node.EndsInstance) AppendToPath(&Path, &EndInstance);
  }
  for (const auto &[Parenthesis, Column] : Split.PassedOver) {
    Diagnosis->Warnings.push_back("the '" + Ucs2ToUtf8(std::u16string(1, Parenthesis)) + "' at column " +
                                  std::to_string(Column) + " is passed over");
  }
  if (!Split.Unbalanced.empty()) {
    Diagnosis->Errors.push_back("node " + std::to_string(Number + 1) + " " + Quoted(Split.Unbalanced) +
                                " has unbalanced parentheses (" + Split.UnbalancedAt +
                                "): it and everything after it are lost");
  }
  std::optional<std::vector<UINT8>> Bytes;
  if (Read) Bytes = Failed || Path == nullptr ? std::vector<UINT8>() : PathBytes(Path);
  if (Path != nullptr) FreeBuffer(Path);
  return Bytes;
}

// TRUE when Text converts without an error or a warning.
bool ConvertsCleanly(const std::u16string &Text) {
  PathDiagnosis Diagnosis = DiagnoseText(Text);
  return !Diagnosis.Path.empty() && Diagnosis.Errors.empty() && Diagnosis.Warnings.empty();
}

// TRUE, with the error that names it, when a node is in an older efibootmgr form.
bool RefuseOlderForm(const SplitText &Split, PathDiagnosis *Diagnosis) {
  std::vector<NodeSpan> Nodes;
  for (const NodeText &Node : Split.Nodes) Nodes.push_back({Node.Text, Node.EndsInstance});
  OlderForm Form;
  if (!FindOlderForm(Nodes, &Form)) return false;
  std::string Message = "the older efibootmgr form (" + Form.Forms + ") is not converted";
  if (!Form.Standard.empty() && ConvertsCleanly(Form.Standard)) {
    Message += ": write " + Quoted(Form.Standard) + " instead";
  }
  Diagnosis->Errors.push_back(Message);
  return true;
}

// TRUE, with an error for each, when a node is in a form that firmware
// shows but does not read as a device path text.
bool RefuseDisplayForms(const SplitText &Split, PathDiagnosis *Diagnosis) {
  size_t Number = 0;
  for (const NodeText &Node : Split.Nodes) {
    if (Node.Text.empty()) continue;
    std::string Why = NameDisplayForm(Node.Text, ++Number == 1);
    if (Why.empty()) continue;
    Diagnosis->Errors.push_back("node " + std::to_string(Number) + " " + Quoted(Node.Text) + " " + Why);
  }
  return !Diagnosis->Errors.empty();
}

}  // namespace

PathDiagnosis DiagnoseText(const std::u16string &Text) {
  PathDiagnosis Diagnosis{};
  SplitText Split = SplitNodes(Text);
  if (RefuseOlderForm(Split, &Diagnosis) || RefuseDisplayForms(Split, &Diagnosis)) return Diagnosis;
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  EFI_STATUS Status = ConvertTextToDevicePath(Text.c_str(), &Path);
  if (Path != nullptr) {
    Diagnosis.Path = PathBytes(Path);
    FreeBuffer(Path);
  }
  std::optional<std::vector<UINT8>> ReadAsMeant = DiagnoseNodes(Split, &Diagnosis);
  if (ReadAsMeant) Diagnosis.Path = *ReadAsMeant;
  if (Text.empty()) {
    Diagnosis.Errors.push_back("the empty text converts to nothing");
  } else if (EFI_ERROR(Status) && !ReadAsMeant) {
    Diagnosis.Errors.push_back("the conversion fails: " + StatusName(Status));
  } else if (Diagnosis.Path.size() == EndNodeLength) {
    Diagnosis.Errors.push_back("it converts to nothing: the empty path");
  }
  return Diagnosis;
}

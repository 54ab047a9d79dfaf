// SPDX-License-Identifier: BSD-2-Clause
// devpath: converts text device paths with the driver's converter and prints
// the binary path, or explains it node by node, naming every node that the
// driver would lose, refuse, take as a file name or convert otherwise than
// written; reads the forms that other tools print.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "devpath/text_to_device_path.h"
#include "tools/common/command_line.h"
#include "tools/common/host_binding.h"
#include "tools/common/host_text.h"
#include "tools/common/json_text.h"
#include "tools/devpath/boot_entry.h"
#include "tools/devpath/field_locator.h"
#include "tools/devpath/path_compare.h"
#include "tools/devpath/path_diagnosis.h"

namespace {

constexpr const char *Tool = "devpath";

// The usage status that the help names has no constant here; main returns it through UsageError.
constexpr int ExitConverted = 0;
constexpr int ExitFailed = 1;

// The options stand in three places that must agree: this text, the Rules in main and the branches
// of ReadOptions. An option that has a rule but no branch would fall through to the last branch
// there and be taken as a text.
constexpr const char *HelpText =
    "Usage: devpath [--explain] [--json] [--strict] [--efibootmgr] [--compare HEX] [--] TEXT...\n"
    "       devpath -h | --help | --version\n"
    "\n"
    "Converts each text device path with the driver's converter and prints\n"
    "the binary path as hexadecimal bytes, one line per text; a text that\n"
    "does not convert gives an empty line. A TEXT of '-' stands for the\n"
    "lines of standard input, one text a line (empty lines are skipped); a\n"
    "line may hold a byte dump to compare with after a TAB.\n"
    "\n"
    "  --explain     print one line per node instead: its name, type/subtype,\n"
    "                length and each field by name and value (the data bytes\n"
    "                of a node without a known layout); texts are separated\n"
    "                by an empty line\n"
    "  --json        print one JSON object per text instead: its bytes, its\n"
    "                nodes as --explain shows them and its messages (fields\n"
    "                in devpath(1))\n"
    "  --strict      count warnings as errors (the build uses this to check\n"
    "                its settings)\n"
    "  --efibootmgr  each text is a line of efibootmgr -v: \"Boot0003* Label\",\n"
    "                a TAB, the path and any optional data behind it; on\n"
    "                standard input other lines are skipped, and a \"dp:\"\n"
    "                line of bytes is compared with the entry above it\n"
    "  --compare HEX compare the path of the next TEXT with the bytes HEX\n"
    "                (\"02 01 0c 00 ...\"), naming the first node and field\n"
    "                that differ; also --compare=HEX\n"
    "  --            every argument after it is a text\n"
    "  -h, --help    print this help\n"
    "  --version     print the version\n"
    "\n"
    "Errors, on standard error, name the node by its number and text: a\n"
    "node that is refused or builds no node, unbalanced parentheses (the\n"
    "converter drops that node and all after it), a path that is empty or\n"
    "does not convert at all, a path that differs from the compared bytes,\n"
    "and the older efibootmgr forms (ACPI(...), PCI(...), nodes glued\n"
    "without '/', raw node bytes), which are not converted but named with\n"
    "the standard text to write instead; so are the EFI 1.x display form of\n"
    "a hard drive node (HD(Part1,Sig00112233)) and a shell mapping name in\n"
    "front of a path (fs0:\\EFI\\BOOT\\BOOTX64.EFI).\n"
    "\n"
    "Warnings name what converts otherwise than written: a field that did\n"
    "not read or was cut short, with what was written and what it became;\n"
    "a parameter that is not read; text dropped after a node's ')'; a\n"
    "parenthesis passed over; a node that became a File Path node although\n"
    "its text looks like a keyword, e.g. a misspelt one.\n"
    "\n"
    "Notes name the forms of other tools that are read as they mean:\n"
    "File(\\path) as the file path \\path, FvVol(GUID) as Fv(GUID).\n"
    "\n"
    "Exit status: 0 when every text converted completely, 1 when one did\n"
    "not (or warned, with --strict), 2 for a usage error.\n";

// One text to convert, and the byte dump to compare its path with.
struct Input {
  std::string Text;
  std::string Compare;  // empty for none
};

// The switches hold for the whole run, wherever they stand among the arguments. Inputs keeps the
// order in which results are printed.
struct Options {
  bool Explain = false;
  bool Json = false;
  bool Strict = false;
  bool Efibootmgr = false;
  std::vector<Input> Inputs;
};

// The inputs of a line of standard input: a text, or with --efibootmgr the
// boot entries and the "dp:" byte lines below them; other lines of
// efibootmgr are skipped.
VOID ReadLine(const std::string &Line, bool Efibootmgr, std::vector<Input> *Inputs) {
  if (Line.empty()) return;
  // A line that does not convert leaves Wide empty, while Line itself is kept for ConvertOne to
  // report.
  std::u16string Wide = Utf8ToUcs2(Line).value_or(u"");
  if (Efibootmgr) {
    std::u16string Dump = PathBytesOf(Wide);
    // A dump belongs to the entry last added and only while that has none. A dump before the first
    // entry, or a second one below the same entry, goes on to the next test like any other line.
    if (!Dump.empty() && !Inputs->empty() && Inputs->back().Compare.empty()) {
      Inputs->back().Compare = Ucs2ToUtf8(Dump);
    } else if (IsBootEntryLine(Wide) || Wide.empty()) {
      // As Line is not empty, an empty Wide stands for text that failed to convert. It is passed
      // on so that ConvertOne reports it instead of dropping it silently.
      Inputs->push_back({Line, {}});
    }
    return;
  }
  size_t Tab = Line.rfind('\t');
  std::vector<UINT8> Bytes;
  // Only what follows the last TAB can be a dump; if it does not read as one, the whole line stays
  // the text. For an empty Wide, npos + 1 wraps to 0, which keeps substr in range.
  if (Tab != std::string::npos && ReadByteDump(Wide.substr(Wide.rfind(u'\t') + 1), &Bytes)) {
    Inputs->push_back({Line.substr(0, Tab), Line.substr(Tab + 1)});
  } else {
    Inputs->push_back({Line, {}});
  }
}

// Reads the options; a '-' text is replaced by the lines of standard input,
// read as the options given anywhere say. The usage error, empty when none.
std::string ReadOptions(const CommandLine &Line, Options *Result) {
  // Holds the bytes of a --compare until the next text takes them. One still held after the loop
  // had no text behind it, which is a usage error.
  std::string Compare;
  // Lines are gathered raw and read only after the loop, because --efibootmgr may stand behind the
  // '-' and changes what a line means.
  std::vector<std::string> Lines;
  size_t LinesAt = 0;
  bool ReadInput = false;
  for (const CommandWord &Word : Line.Words) {
    if (Word.Option == "--explain") {
      Result->Explain = true;
    } else if (Word.Option == "--strict") {
      Result->Strict = true;
    } else if (Word.Option == "--efibootmgr") {
      Result->Efibootmgr = true;
    } else if (Word.Option == "--json") {
      Result->Json = true;
    } else if (Word.Option == "--compare") {
      Compare = Word.Value;
    } else if (Word.Value == "-" && !Word.Literal) {
      if (!Compare.empty()) return "--compare stands before a text; on standard input the bytes follow a TAB";
      // Later '-' words add nothing; the lines stay at the place of the first one.
      if (ReadInput) continue;  // standard input is read once
      for (std::string Text; std::getline(std::cin, Text);) {
        // getline strips only the newline, so a CRLF line would otherwise end its text or dump
        // with a carriage return.
        if (!Text.empty() && Text.back() == '\r') Text.pop_back();
        Lines.push_back(Text);
      }
      ReadInput = true;
      // The place of the '-' among the texts: for "A - B" this is 1, and the lines are later
      // inserted between A and B.
      LinesAt = Result->Inputs.size();
    } else {
      // The bytes go with this one text and are cleared, so the next text does not inherit them.
      Result->Inputs.push_back({Word.Value, Compare});
      Compare.clear();
    }
  }
  if (!Compare.empty()) return "--compare stands before the text it compares";
  // A list of their own keeps a "dp:" line from attaching to a text given on the command line.
  std::vector<Input> FromLines;
  for (const std::string &Text : Lines) ReadLine(Text, Result->Efibootmgr, &FromLines);
  Result->Inputs.insert(Result->Inputs.begin() + static_cast<std::ptrdiff_t>(LinesAt), FromLines.begin(),
                        FromLines.end());
  if (Result->Inputs.empty()) return "no text given";
  return "";
}

// Steps from node to node by each node's own length, so Path must consist of whole nodes; a length
// of zero would never advance. An empty path prints nothing.
VOID PrintExplanation(const std::vector<UINT8> &Path) {
  size_t Offset = 0;
  while (Offset < Path.size()) {
    auto Node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Path.data() + Offset);
    printf("%s\n", ExplainNode(Node).c_str());
    Offset += NodeLength(Node);
  }
}

// Uses the same ExplainNodeFields values as strings, so a field's value is text in the JSON even
// where it is a number such as "0x1F".
std::string NodeJson(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  NodeExplanation Explanation = ExplainNodeFields(Node);
  JsonObject Fields;
  for (const auto &[Name, Value] : Explanation.Fields) Fields.Text(Name, Value);
  return JsonObject()
      .Text("name", Explanation.Name)
      .Number("type", Explanation.Type)
      .Number("subtype", Explanation.SubType)
      .Number("length", Explanation.Length)
      .Json("fields", Fields.Close())
      .Close();
}

// Joins two lists into one array, First's messages ahead of Second's: those about reading the boot
// entry come before those about its path.
std::string MessagesJson(const std::vector<std::string> &First, const std::vector<std::string> &Second) {
  std::vector<std::string> Items;
  for (const std::vector<std::string> *Messages : {&First, &Second}) {
    for (const std::string &Message : *Messages) Items.push_back(JsonString(Message));
  }
  return JsonArray(Items);
}

// One text's object of --json: the text, whether it converted completely,
// its bytes, its nodes and its messages.
std::string PathJson(const std::string &Text, bool Converted, const PathDiagnosis &Entry,
                     const PathDiagnosis &Diagnosis) {
  std::vector<std::string> Nodes;
  // The same walk as in PrintExplanation, with the same need for whole nodes; an empty path gives
  // an empty array.
  for (size_t Offset = 0; Offset < Diagnosis.Path.size();) {
    auto Node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Diagnosis.Path.data() + Offset);
    Nodes.push_back(NodeJson(Node));
    Offset += NodeLength(Node);
  }
  return JsonObject()
      .Text("text", Text)
      .Flag("converted", Converted)
      .Text("bytes", HexBytes(Diagnosis.Path.data(), Diagnosis.Path.size()))
      .Json("nodes", JsonArray(Nodes))
      .Json("errors", MessagesJson(Entry.Errors, Diagnosis.Errors))
      .Json("warnings", MessagesJson({}, Diagnosis.Warnings))
      .Json("notes", MessagesJson(Entry.Notes, Diagnosis.Notes))
      .Close();
}

// Each message repeats the text it is about, since one run may report on many texts.
VOID PrintMessages(const char *Kind, const std::u16string &Text, const std::vector<std::string> &Messages) {
  for (const std::string &Message : Messages) {
    fprintf(stderr, "devpath: %s: \"%s\": %s\n", Kind, Ucs2ToUtf8(Text).c_str(), Message.c_str());
  }
}

// The path text of an efibootmgr line, with a note naming the entry; false,
// with the error, for a line that is no boot entry.
bool ReadEntryPath(const std::u16string &Line, std::u16string *Path, PathDiagnosis *Diagnosis) {
  BootEntry Entry;
  std::string Fault;
  // On failure Path is left as it was, so the caller's text remains the whole line.
  if (!ReadBootEntry(Line, &Entry, &Fault)) {
    Diagnosis->Errors.push_back(Fault);
    return false;
  }
  *Path = Entry.Path;
  std::string Note = "the path of " + Ucs2ToUtf8(Entry.Name) + " \"" + Ucs2ToUtf8(Entry.Label) + "\"";
  if (!Entry.OptionalData.empty()) Note += "; its optional data \"" + Ucs2ToUtf8(Entry.OptionalData) + "\" is left out";
  Diagnosis->Notes.push_back(Note);
  return true;
}

// The error when a path differs from the bytes it is compared with.
VOID CompareWith(const std::string &Dump, PathDiagnosis *Diagnosis) {
  std::vector<UINT8> Bytes;
  // Text that does not convert becomes "x", which is no hexadecimal digit, rather than an empty
  // string. The dump is checked even when the path is empty, but then there is nothing to compare
  // it with.
  if (!ReadByteDump(Utf8ToUcs2(Dump).value_or(u"x"), &Bytes)) {
    Diagnosis->Errors.push_back("the compared text \"" + Dump + "\" is no byte dump");
  } else if (!Diagnosis->Path.empty()) {
    // An empty Difference means that the two paths agree.
    std::string Difference = ComparePaths(Diagnosis->Path, Bytes);
    if (!Difference.empty()) Diagnosis->Errors.push_back("differs from the compared bytes: " + Difference);
  }
}

// Converts one text and prints its result and messages; TRUE when it
// converted completely (without warnings, when Strict).
bool ConvertOne(const Input &Given, const Options &Settings) {
  // Text that cannot be converted to 16-bit characters never reaches the converter. It is reported
  // here with its original bytes, as there is no wide form for PrintMessages.
  std::optional<std::u16string> Wide = Utf8ToUcs2(Given.Text);
  if (!Wide) {
    const std::string Error = "not UTF-8 text of 16-bit characters without NUL";
    fprintf(stderr, "devpath: error: \"%s\": %s\n", Given.Text.c_str(), Error.c_str());
    PathDiagnosis Refused;
    Refused.Errors.push_back(Error);
    if (Settings.Json) printf("%s\n", PathJson(Given.Text, false, {}, Refused).c_str());
    // Keeps the plain output at one line per text, so that a reader can match results to texts by
    // position. With --explain nothing is printed for it.
    if (!Settings.Explain && !Settings.Json) printf("\n");
    return false;
  }
  // Starts as the whole input; with --efibootmgr ReadEntryPath replaces it by the path part alone.
  std::u16string Text = *Wide;
  PathDiagnosis Entry;
  PathDiagnosis Diagnosis;
  // When the entry cannot be read, Diagnosis stays empty: the plain form then prints an empty line
  // and the error comes from Entry.
  if (!Settings.Efibootmgr || ReadEntryPath(*Wide, &Text, &Entry)) Diagnosis = DiagnoseText(Text);
  if (!Given.Compare.empty()) CompareWith(Given.Compare, &Diagnosis);
  // Entry's warnings are not asked for because ReadEntryPath fills only errors and notes. A
  // mismatch found by CompareWith counts here, as it was added to Diagnosis.Errors before.
  bool Converted =
      Entry.Errors.empty() && Diagnosis.Errors.empty() && (!Settings.Strict || Diagnosis.Warnings.empty());
  if (Settings.Json) {
    printf("%s\n", PathJson(Given.Text, Converted, Entry, Diagnosis).c_str());
  } else if (Settings.Explain) {
    PrintExplanation(Diagnosis.Path);
  } else {
    printf("%s\n", HexBytes(Diagnosis.Path.data(), Diagnosis.Path.size()).c_str());
  }
  // stdout may be buffered while stderr is not; flushing first puts a text's result ahead of its
  // messages when both go to the same place.
  fflush(stdout);
  // An entry that could not be read has no path, so its error quotes the whole line; the messages
  // below quote the path.
  PrintMessages("error", *Wide, Entry.Errors);
  PrintMessages("note", Text, Entry.Notes);
  PrintMessages("error", Text, Diagnosis.Errors);
  PrintMessages("warning", Text, Diagnosis.Warnings);
  PrintMessages("note", Text, Diagnosis.Notes);
  return Converted;
}

}  // namespace

int main(int Count, char **Arguments) {
  // A null second member marks a plain switch; --compare is the one option here with a value, and
  // its string says what that value is.
  const std::vector<OptionRule> Rules = {{"--explain", nullptr},
                                         {"--json", nullptr},
                                         {"--strict", nullptr},
                                         {"--efibootmgr", nullptr},
                                         {"--compare", "the bytes to compare with"}};
  CommandLine Line;
  // An engaged result is the exit status of a run that is already answered, such as --help;
  // otherwise Line holds the words for ReadOptions.
  if (std::optional<int> Answered = AnswerCommonWords(std::vector<std::string>(Arguments + 1, Arguments + Count), Rules,
                                                      {Tool, HelpText}, std::cout, std::cerr, &Line)) {
    return *Answered;
  }
  Options Settings;
  std::string Wrong = ReadOptions(Line, &Settings);
  if (!Wrong.empty()) return UsageError(std::cerr, Tool, Wrong);

  // The converter allocates from the pool; the heap provides it.
  HostBinding Host;
  bool AllConverted = true;
  for (size_t Index = 0; Index < Settings.Inputs.size(); ++Index) {
    // The empty line goes before every text but the first, so none trails the output. JSON output
    // has none, even with --explain.
    if (Settings.Explain && !Settings.Json && Index != 0) printf("\n");
    // A failure is remembered but does not stop the run; the remaining texts are still converted.
    if (!ConvertOne(Settings.Inputs[Index], Settings)) AllConverted = false;
  }
  // Counted after the last text, when ConvertOne has released all it held. A block still live
  // fails the run even if every text converted.
  if (Host.LiveBlocks() != 0) {
    fprintf(stderr, "devpath: internal error: %zu pool blocks left allocated\n", Host.LiveBlocks());
    return ExitFailed;
  }
  return AllConverted ? ExitConverted : ExitFailed;
}

// devpath: converts text device paths with the driver's converter and prints
// the binary path, or explains it node by node, naming every node that the
// driver would lose, refuse or take as a file name.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "devpath/device_path_text.h"
#include "tools/common/host_binding.h"
#include "tools/common/host_text.h"
#include "tools/devpath/node_layouts.h"
#include "tools/devpath/path_diagnosis.h"

namespace {

constexpr int ExitConverted = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

constexpr const char *HelpText =
    "Usage: devpath [--explain] [--strict] [--] TEXT...\n"
    "\n"
    "Converts each text device path with the driver's converter and prints\n"
    "the binary path as hexadecimal bytes, one line per text; a text that\n"
    "does not convert gives an empty line. A TEXT of '-' stands for the\n"
    "lines of standard input, one text a line (empty lines are skipped).\n"
    "\n"
    "  --explain  print one line per node instead: its name, type/subtype,\n"
    "             length and each field by name and value (the data bytes\n"
    "             of a node without a known layout); texts are separated\n"
    "             by an empty line\n"
    "  --strict   count warnings as errors (the build uses this to check\n"
    "             its settings)\n"
    "  --         every argument after it is a text\n"
    "  --help     print this help\n"
    "\n"
    "Errors, on standard error, name the node by its number and text: a\n"
    "node that is refused or builds no node, unbalanced parentheses (the\n"
    "converter drops that node and all after it), a path that is empty or\n"
    "does not convert at all. A warning names a node that became a File\n"
    "Path node although its text looks like a keyword, e.g. a misspelt one.\n"
    "\n"
    "Exit status: 0 when every text converted completely, 1 when one did\n"
    "not (or warned, with --strict), 2 for a usage error.\n";

struct Options {
  bool Explain = false;
  bool Strict = false;
  std::vector<std::string> Texts;
};

// Reads the options; a '-' text is replaced by the lines of standard input.
bool ReadOptions(int Count, char **Arguments, Options *Result) {
  bool OptionsEnded = false;
  for (int Index = 1; Index < Count; ++Index) {
    std::string Argument = Arguments[Index];
    if (!OptionsEnded && Argument == "--") {
      OptionsEnded = true;
    } else if (!OptionsEnded && Argument == "--explain") {
      Result->Explain = true;
    } else if (!OptionsEnded && Argument == "--strict") {
      Result->Strict = true;
    } else if (!OptionsEnded && Argument == "-") {
      std::string Line;
      while (std::getline(std::cin, Line)) {
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        if (!Line.empty()) Result->Texts.push_back(Line);
      }
    } else if (!OptionsEnded && Argument.size() > 1 && Argument[0] == '-') {
      fprintf(stderr, "devpath: unknown option %s (try --help)\n", Argument.c_str());
      return false;
    } else {
      Result->Texts.push_back(Argument);
    }
  }
  if (Result->Texts.empty()) {
    fprintf(stderr, "devpath: no text given (try --help)\n");
    return false;
  }
  return true;
}

VOID PrintExplanation(const std::vector<UINT8> &Path) {
  size_t Offset = 0;
  while (Offset < Path.size()) {
    auto Node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Path.data() + Offset);
    printf("%s\n", ExplainNode(Node).c_str());
    Offset += NodeLength(Node);
  }
}

// Converts one text and prints its result and messages; TRUE when it
// converted completely (without warnings, when Strict).
bool ConvertOne(const std::string &Text, const Options &Settings) {
  std::optional<std::u16string> Wide = Utf8ToUcs2(Text);
  if (!Wide) {
    fprintf(stderr, "devpath: error: \"%s\": not UTF-8 text of 16-bit characters without NUL\n", Text.c_str());
    if (!Settings.Explain) printf("\n");
    return false;
  }
  PathDiagnosis Diagnosis = DiagnoseText(*Wide);
  if (Settings.Explain) {
    PrintExplanation(Diagnosis.Path);
  } else {
    printf("%s\n", HexBytes(Diagnosis.Path.data(), Diagnosis.Path.size()).c_str());
  }
  fflush(stdout);
  for (const std::string &Message : Diagnosis.Errors) {
    fprintf(stderr, "devpath: error: \"%s\": %s\n", Text.c_str(), Message.c_str());
  }
  for (const std::string &Message : Diagnosis.Warnings) {
    fprintf(stderr, "devpath: warning: \"%s\": %s\n", Text.c_str(), Message.c_str());
  }
  return Diagnosis.Errors.empty() && (!Settings.Strict || Diagnosis.Warnings.empty());
}

}  // namespace

int main(int Count, char **Arguments) {
  if (Count == 2 && std::string(Arguments[1]) == "--help") {
    fputs(HelpText, stdout);
    return ExitConverted;
  }
  Options Settings;
  if (!ReadOptions(Count, Arguments, &Settings)) return ExitUsage;

  // The converter allocates from the pool; the heap provides it.
  HostBinding Host;
  bool AllConverted = true;
  for (size_t Index = 0; Index < Settings.Texts.size(); ++Index) {
    if (Settings.Explain && Index != 0) printf("\n");
    if (!ConvertOne(Settings.Texts[Index], Settings)) AllConverted = false;
  }
  if (Host.LiveBlocks() != 0) {
    fprintf(stderr, "devpath: internal error: %zu pool blocks left allocated\n", Host.LiveBlocks());
    return ExitFailed;
  }
  return AllConverted ? ExitConverted : ExitFailed;
}

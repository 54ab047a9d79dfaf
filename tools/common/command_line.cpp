// SPDX-License-Identifier: BSD-2-Clause
#include "tools/common/command_line.h"

namespace {

const OptionRule *FindRule(const std::vector<OptionRule> &Rules, const std::string &Name) {
  for (const OptionRule &Rule : Rules) {
    if (Name == Rule.Name) return &Rule;
  }
  return nullptr;
}

}  // namespace

std::string ReadCommandLine(const std::vector<std::string> &Arguments, const std::vector<OptionRule> &Rules,
                            CommandLine *Line) {
  *Line = {};
  bool OptionsEnded = false;
  for (size_t Index = 0; Index < Arguments.size(); ++Index) {
    const std::string &Word = Arguments[Index];
    if (OptionsEnded || Word.size() < 2 || Word[0] != '-') {
      Line->Words.push_back({"", Word, OptionsEnded});
      continue;
    }
    if (Word == "--") {
      OptionsEnded = true;
      continue;
    }
    size_t Equals = Word.find('=');
    std::string Name = Word.substr(0, Equals);
    if (Name == "-h" || Name == "--help" || Name == "--version") {
      if (Equals != std::string::npos) return Name + " takes no value";
      (Name == "--version" ? Line->Version : Line->Help) = true;
      continue;
    }
    const OptionRule *Rule = FindRule(Rules, Name);
    if (Rule == nullptr) return "unknown option " + Name;
    if (Rule->Needs == nullptr) {
      if (Equals != std::string::npos) return Name + " takes no value";
      Line->Words.push_back({Name, ""});
      continue;
    }
    std::string Value;
    if (Equals != std::string::npos) {
      Value = Word.substr(Equals + 1);
    } else if (Index + 1 < Arguments.size()) {
      Value = Arguments[++Index];
    }
    if (Value.empty()) return Name + " needs " + Rule->Needs;
    Line->Words.push_back({Name, Value});
  }
  return "";
}

std::optional<int> AnswerCommonWords(const std::vector<std::string> &Arguments, const std::vector<OptionRule> &Rules,
                                     const ToolName &Tool, std::ostream &Out, std::ostream &Err, CommandLine *Line) {
  std::string Wrong = ReadCommandLine(Arguments, Rules, Line);
  if (!Wrong.empty()) return UsageError(Err, Tool.Name, Wrong);
  if (Line->Help) {
    Out << Tool.HelpText;
    return 0;
  }
  if (Line->Version) {
    PrintVersion(Out, Tool.Name);
    return 0;
  }
  return std::nullopt;
}

int UsageError(std::ostream &Err, const char *Tool, const std::string &Message) {
  Err << Tool << ": " << Message << " (try --help)\n";
  return ExitUsage;
}

void PrintVersion(std::ostream &Out, const char *Tool) {
  Out << Tool << " (CapsuleFileStore) " << CFS_VERSION << "\n"
      << "Copyright (c) 2026, the CapsuleFileStore authors.\n"
      << "License BSD-2-Clause: <https://spdx.org/licenses/BSD-2-Clause.html>\n";
}

// SPDX-License-Identifier: BSD-2-Clause
// The command-line convention the three host tools share, as efibootmgr and
// the GNU tools have it: -h and --help, --version, long options taking their
// value as the next word or after '=' ("--esp DIR", "--esp=DIR"), "--" to end
// the options, "-" as an operand; a usage error exits 2.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

constexpr int ExitUsage = 2;

// An option a tool takes besides -h, --help and --version.
struct OptionRule {
  const char *Name;   // "--esp"
  const char *Needs;  // what its value is, as "a folder"; null for an option that takes none
};

// One word of the command line, read: an option with its value, or an operand.
struct CommandWord {
  std::string Option;    // "--esp"; empty for an operand
  std::string Value;     // the option's value, or the operand
  bool Literal = false;  // an operand after "--", which no tool reads as anything else ("-")
};

struct CommandLine {
  std::vector<CommandWord> Words;  // options and operands, in the order given
  bool Help = false;               // -h or --help, anywhere before "--"
  bool Version = false;            // --version, anywhere before "--"
};

// Reads Arguments (the words after the program's name) by Rules into *Line;
// the usage error, empty when there is none. An empty value is none.
std::string ReadCommandLine(const std::vector<std::string> &Arguments, const std::vector<OptionRule> &Rules,
                            CommandLine *Line);

// A tool and what it prints for -h and --help.
struct ToolName {
  const char *Name;      // "capsule-stage"
  const char *HelpText;  // the usage and what it does
};

// Reads Arguments into *Line and answers what every tool answers alike: the
// help for -h and --help, the version for --version (exit status 0), and a
// usage error in the words themselves (ExitUsage). The exit status when it
// answered; nothing when the tool goes on with *Line.
std::optional<int> AnswerCommonWords(const std::vector<std::string> &Arguments, const std::vector<OptionRule> &Rules,
                                     const ToolName &Tool, std::ostream &Out, std::ostream &Err, CommandLine *Line);

// Prints "TOOL: Message (try --help)" on Err; ExitUsage.
int UsageError(std::ostream &Err, const char *Tool, const std::string &Message);

// Prints "TOOL (CapsuleFileStore) VERSION" and the license on Out.
void PrintVersion(std::ostream &Out, const char *Tool);

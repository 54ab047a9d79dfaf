// SPDX-License-Identifier: BSD-2-Clause
// The command-line convention the three tools share: the reader itself, and
// each built tool's -h, --help, --version, --opt=value, "--" and usage errors.
#include <gtest/gtest.h>

#include "tests/tools/capsule_bytes.h"
#include "tests/tools/stage_world.h"
#include "tests/tools/tool_runner.h"
#include "tools/common/command_line.h"

namespace {

// Each word read back as "OPTION=VALUE", "OPTION" or the operand, with "!"
// after an operand given behind "--".
std::string Words(const CommandLine &Line) {
  std::string Text;
  for (const CommandWord &Word : Line.Words) {
    // The blank depends on the text so far, not on the word, so an empty operand after another
    // shows as a trailing blank: "-" and "" give "- ".
    if (!Text.empty()) Text += " ";
    Text += Word.Option.empty() ? Word.Value + (Word.Literal ? "!" : "")
                                : Word.Option + (Word.Value.empty() ? "" : "=" + Word.Value);
  }
  return Text;
}

TEST(CommandLine, ReadsOptionsValuesAndOperandsInOrder) {
  // The second member is the noun for the message when the value is missing, as in "--esp needs a
  // folder"; null marks an option that takes no value.
  const std::vector<OptionRule> Rules = {{"--esp", "a folder"}, {"--force", nullptr}};
  struct Case {
    int Line;
    std::vector<std::string> Arguments;
    std::string Error;  // empty: read
    std::string Read;
    bool Help, Version;
  };
  // A value is split off at the first '=', so "--esp=a=b" has the value "a=b". A lone "-" is an
  // operand, and so is every word behind "--", even "-h". Help and version set their flags and
  // leave no word, which is why "a" and "-h" read back as "a" alone. An empty value counts as a
  // missing one in both spellings, and options can't be shortened: "--es" is unknown.
  const Case Cases[] = {
      {__LINE__, {"stage", "--esp", "/efi", "a.cap"}, "", "stage --esp=/efi a.cap", false, false},
      {__LINE__, {"--esp=/efi", "--force"}, "", "--esp=/efi --force", false, false},
      {__LINE__, {"--esp=a=b"}, "", "--esp=a=b", false, false},
      {__LINE__, {"--", "--esp", "-", "-h"}, "", "--esp! -! -h!", false, false},
      {__LINE__, {"-", ""}, "", "- ", false, false},
      {__LINE__, {"a", "-h"}, "", "a", true, false},
      {__LINE__, {"--help", "--version"}, "", "", true, true},
      {__LINE__, {"--version", "--", "--help"}, "", "--help!", false, true},
      {__LINE__, {"--bogus"}, "unknown option --bogus", "", false, false},
      {__LINE__, {"-x"}, "unknown option -x", "", false, false},
      {__LINE__, {"--esp"}, "--esp needs a folder", "", false, false},
      {__LINE__, {"--esp="}, "--esp needs a folder", "", false, false},
      {__LINE__, {"--esp", ""}, "--esp needs a folder", "", false, false},
      {__LINE__, {"--force=yes"}, "--force takes no value", "", false, false},
      {__LINE__, {"--help=x"}, "--help takes no value", "", false, false},
      {__LINE__, {"--es", "x"}, "unknown option --es", "", false, false},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    CommandLine Line;
    EXPECT_EQ(ReadCommandLine(Test.Arguments, Rules, &Line), Test.Error);
    // After an error only the message is compared; what the reader left in Line is not looked at.
    if (!Test.Error.empty()) continue;
    EXPECT_EQ(Words(Line), Test.Read);
    EXPECT_EQ(Line.Help, Test.Help);
    EXPECT_EQ(Line.Version, Test.Version);
  }
}

TEST(ToolConvention, EachToolTakesHelpVersionOptionValuesAndRefusesUsageWithTwo) {
  ScratchFolder Scratch;
  // The leading :: is needed because the new variable's name already hides the function Capsule
  // inside its own initializer.
  std::string Capsule = Scratch.Write("one.cap", ::Capsule(0x40, '\x11'));
  // The folder that stands for efivarfs holds the driver's variable, as a
  // boot with the driver leaves it.
  Scratch.Write(stage_world::RevisionPath.substr(stage_world::Efivars.size() + 1), stage_world::RevisionFile);
  // The part that all three tools' version lines share; the cases put the tool's name in front.
  const std::string Version = std::string(" (CapsuleFileStore) ") + CFS_VERSION + "\n";
  struct Case {
    int Line;
    const char *Tool;
    std::vector<std::string> Arguments;
    int ExitStatus;
    std::string Output;  // must begin the output
    std::string Errors;  // must be the whole of standard error
  };
  // Usage errors give status 2, name the tool and end with a hint to --help. Options work in both
  // spellings: the dry run joins --esp to its value with '=' and gives --efivars its folder as the
  // next word. Its expected output stops at "BIOS_", which leaves the rest of the file name open.
  // "stage --help" shows that help is also honoured after a command word.
  const Case Cases[] = {
      {__LINE__, DEVPATH_TOOL, {"-h"}, 0, "Usage: devpath ", ""},
      {__LINE__, DEVPATH_TOOL, {"--version"}, 0, "devpath" + Version, ""},
      {__LINE__, DEVPATH_TOOL, {"--compare=01 01 06 00 00 00 7f ff 04 00", "Pci(0,0)"}, 0,
       "01 01 06 00 00 00 7F FF 04 00\n", ""},
      {__LINE__, DEVPATH_TOOL, {"--strict=yes", "Pci(0,0)"}, 2, "",
       "devpath: --strict takes no value (try --help)\n"},
      {__LINE__, DEVPATH_TOOL, {"--compare"}, 2, "",
       "devpath: --compare needs the bytes to compare with (try --help)\n"},
      {__LINE__, CAPSULE_FILE_TOOL, {"-h"}, 0, "Usage: capsule-file ", ""},
      {__LINE__, CAPSULE_FILE_TOOL, {"--version"}, 0, "capsule-file" + Version, ""},
      {__LINE__, CAPSULE_FILE_TOOL, {"--", Capsule}, 0, "file: " + Capsule, ""},
      {__LINE__, CAPSULE_FILE_TOOL, {"--record=x"}, 2, "", "capsule-file: --record takes no value (try --help)\n"},
      {__LINE__, CAPSULE_FILE_TOOL, {"-x", Capsule}, 2, "", "capsule-file: unknown option -x (try --help)\n"},
      {__LINE__, CAPSULE_STAGE_TOOL, {"-h"}, 0, "Usage: capsule-stage ", ""},
      {__LINE__, CAPSULE_STAGE_TOOL, {"stage", "--help"}, 0, "Usage: capsule-stage ", ""},
      {__LINE__, CAPSULE_STAGE_TOOL, {"--version"}, 0, "capsule-stage" + Version, ""},
      {__LINE__, CAPSULE_STAGE_TOOL,
       {"stage", "--dry-run", "--esp=" + Scratch.File(""), "--force", "--efivars", Scratch.File(""), "--", Capsule}, 0,
       "would write " + Scratch.File("") + "/BIOS_", ""},
      {__LINE__, CAPSULE_STAGE_TOOL, {"status", "--esp="}, 2, "", "capsule-stage: --esp needs a folder (try --help)\n"},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    ToolRun Run = RunTool(Test.Tool, Test.Arguments);
    EXPECT_EQ(Run.ExitStatus, Test.ExitStatus) << Run.Errors;
    // A prefix test: help texts and reports need only begin as given, and an empty Output accepts
    // whatever was printed.
    EXPECT_EQ(Run.Output.rfind(Test.Output, 0), 0u) << Run.Output;
    // Compared as a whole, so a successful run must write nothing at all to standard error.
    EXPECT_EQ(Run.Errors, Test.Errors);
  }
}

}  // namespace

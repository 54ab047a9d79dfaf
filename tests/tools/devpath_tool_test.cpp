// SPDX-License-Identifier: BSD-2-Clause
// The devpath tool through its command line: output, exit status and the
// messages that name a lost, refused, misspelt or otherwise converted node;
// the forms that other tools print; comparisons with byte dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/tools/standard_texts.h"
#include "tests/tools/tool_runner.h"

namespace {

// Runs the built tool as a process with the given arguments and standard input; all the tests
// below reach it through here.
ToolRun Devpath(const std::vector<std::string> &Arguments, const std::string &Input = "") {
  return RunTool(DEVPATH_TOOL, Arguments, Input);
}

// Output must match standard output exactly, unlike Messages, which are searched for as parts. An
// empty Messages list demands an empty standard error.
struct ToolCase {
  int Line;
  std::vector<std::string> Arguments;
  int ExitStatus;
  std::string Output;
  std::vector<std::string> Messages;  // each must appear on standard error
};

// Runs each case in its own process, and each gets the same Input from its beginning.
void ExpectRuns(const std::vector<ToolCase> &Cases, const std::string &Input = "") {
  for (const ToolCase &Case : Cases) {
    SCOPED_TRACE(Case.Line);
    ToolRun Run = Devpath(Case.Arguments, Input);
    EXPECT_EQ(Run.ExitStatus, Case.ExitStatus) << Run.Errors;
    EXPECT_EQ(Run.Output, Case.Output);
    for (const std::string &Message : Case.Messages) EXPECT_NE(Run.Errors.find(Message), std::string::npos) << Run.Errors;
    // Without this, a case that expects no message would pass even when the tool warns.
    if (Case.Messages.empty()) EXPECT_EQ(Run.Errors, "");
  }
}

// Each node starts with type, subtype and a 16-bit length, low byte first, that counts these four
// bytes too. Pci(0x1F,0x2) names the device first, but its bytes hold the function first: 02 1F. A
// ',' ends an instance with 7F 01 04 00 where the path itself ends with 7F FF 04 00. "\EFI\BOOT"
// is 9 characters and a NUL of two bytes each, so its length is 4 + 20 = 24, or 18 in hexadecimal.
TEST(DevpathTool, PrintsEachPathAsOneLineOfBytes) {
  ExpectRuns({
      {__LINE__, {"PciRoot(0)/Pci(0x1F,0x2)/Sata(0,0,0)"}, 0,
       "02 01 0C 00 D0 41 03 0A 00 00 00 00 01 01 06 00 02 1F 03 12 0A 00 00 00 00 00 00 00 7F FF 04 00\n", {}},
      {__LINE__, {"Pci(0,0),Pci(1,0)", "\\EFI\\BOOT"}, 0,
       "01 01 06 00 00 00 7F 01 04 00 01 01 06 00 00 01 7F FF 04 00\n"
       "04 04 18 00 5C 00 45 00 46 00 49 00 5C 00 42 00 4F 00 4F 00 54 00 00 00 7F FF 04 00\n", {}},
      // A text that begins like an option is still a text after "--".
      {__LINE__, {"--", "-x"}, 0, "04 04 0A 00 2D 00 78 00 00 00 7F FF 04 00\n", {}},
      // "Path" builds a File Path node by its keyword: no warning.
      {__LINE__, {"Path(4,4,41000000)"}, 0, "04 04 08 00 41 00 00 00 7F FF 04 00\n", {}},
  });
}

TEST(DevpathTool, ReadsTextsFromStandardInput) {
  // "-" stands for the lines of standard input at its own place among the arguments, so Pci(2,0)
  // prints first. The input ends one line with CR LF and has an empty line: the CR must not become
  // part of the text, and the empty line gives no output.
  ExpectRuns({{__LINE__, {"-"}, 0, "01 01 06 00 00 00 7F FF 04 00\n01 01 06 00 00 01 7F FF 04 00\n", {}},
              {__LINE__, {"Pci(2,0)", "-"}, 0,
               "01 01 06 00 00 02 7F FF 04 00\n01 01 06 00 00 00 7F FF 04 00\n01 01 06 00 00 01 7F FF 04 00\n", {}}},
             "Pci(0,0)\r\n\nPci(1,0)\n");
}

// Every text prints one line even when it fails, which keeps output lines in step with the texts.
// An empty line means that there is no path to print; "7F FF 04 00" alone is the empty path. Where
// a later node fails, the nodes before it are still printed, but the exit status is 1.
TEST(DevpathTool, NamesEveryNodeThatDoesNotConvert) {
  // Far too long for one node: 40001 characters of two bytes and the 4-byte header make 80006,
  // while the length field ends at 65535.
  std::string LongName(40000, 'a');
  ExpectRuns({
      {__LINE__, {"PciRoot(0)/Pci(1,0)/Pci(2"}, 1, "02 01 0C 00 D0 41 03 0A 00 00 00 00 01 01 06 00 00 01 7F FF 04 00\n",
       {"node 3 \"Pci(2\" has unbalanced parentheses"}},
      // A surplus ')' keeps the '/' in the node, whose ',' at depth 0 then
      // ends it and an instance; the rest is left unbalanced.
      {__LINE__, {"Pci(0,0))/Pci(1,0)"}, 1, "01 01 06 00 00 00 7F 01 04 00 7F FF 04 00\n",
       {"node 2 \"0)\" has unbalanced parentheses"}},
      {__LINE__, {"Pci(0,0)/Dns()"}, 1, "01 01 06 00 00 00 7F FF 04 00\n", {"node 2 \"Dns()\" builds no node"}},
      {__LINE__, {"Pci(0,0)/" + LongName}, 1, "\n", {"node 2 \"" + LongName + "\" is refused: Bad Buffer Size"}},
      {__LINE__, {"Path(4,4,41)"}, 1, "\n",
       {"node 1 \"Path(4,4,41)\" makes the path invalid: Invalid Parameter", "the conversion fails"}},
      {__LINE__, {"/"}, 1, "7F FF 04 00\n", {"\"/\": it converts to nothing: the empty path"}},
      {__LINE__, {""}, 1, "\n", {"the empty text converts to nothing"}},
      {__LINE__, {"\xC3("}, 1, "\n", {"not UTF-8 text"}},
      // One failing text fails the run; the others still print.
      {__LINE__, {"Pci(0,0)", "()", "Pci(1,0)"}, 1,
       "01 01 06 00 00 00 7F FF 04 00\n7F FF 04 00\n01 01 06 00 00 01 7F FF 04 00\n", {"\"()\": it converts to nothing"}},
  });
}

TEST(DevpathTool, WarnsOfKeywordLikeTextsThatBecameFilePathNodes) {
  // The node that "Sta(0,0,0)" turns into: 10 characters and a NUL take 22 bytes, and with the
  // header 26, or 1A. The trailing blank lets the end node follow directly.
  const std::string Sta = "04 04 1A 00 53 00 74 00 61 00 28 00 30 00 2C 00 30 00 2C 00 30 00 29 00 00 00 ";
  // The bytes are the same with and without --strict; the option only turns the warning into exit
  // status 1. Suggestions are close keywords: "Sta" is one letter away from both "Ata" and "Sata",
  // and "pcIRoot" differs from "PciRoot" in letter case alone. "Zz" has none, and the newline in
  // its expected message makes sure that nothing follows. A file name that doesn't look like a
  // keyword passes even under --strict.
  ExpectRuns({
      {__LINE__, {"Pci(0,0)/Sta(0,0,0)"}, 0, "01 01 06 00 00 00 " + Sta + "7F FF 04 00\n",
       {"warning: \"Pci(0,0)/Sta(0,0,0)\": node 2 \"Sta(0,0,0)\" became a File Path node: \"Sta\" is no keyword "
        "(did you mean \"Ata\" or \"Sata\"?)"}},
      {__LINE__, {"--strict", "Pci(0,0)/Sta(0,0,0)"}, 1, "01 01 06 00 00 00 " + Sta + "7F FF 04 00\n",
       {"node 2 \"Sta(0,0,0)\" became a File Path node"}},
      {__LINE__, {"--strict", "pcIRoot(0)"}, 1,
       "04 04 1A 00 70 00 63 00 49 00 52 00 6F 00 6F 00 74 00 28 00 30 00 29 00 00 00 7F FF 04 00\n",
       {"\"pcIRoot\" is no keyword (did you mean \"PciRoot\"?)"}},
      {__LINE__, {"--strict", " Pci(0,0)"}, 1,
       "04 04 18 00 20 00 50 00 63 00 69 00 28 00 30 00 2C 00 30 00 29 00 00 00 7F FF 04 00\n",
       {"a blank stands before the keyword \"Pci\""}},
      {__LINE__, {"--strict", "Pci (0,0)"}, 1,
       "04 04 18 00 50 00 63 00 69 00 20 00 28 00 30 00 2C 00 30 00 29 00 00 00 7F FF 04 00\n",
       {"the keyword \"Pci\" is not directly followed by '('"}},
      {__LINE__, {"--strict", "Zz(1)"}, 1, "04 04 10 00 5A 00 7A 00 28 00 31 00 29 00 00 00 7F FF 04 00\n",
       {"\"Zz\" is no keyword\n"}},
      // A plain file name is what a File Path node is for.
      {__LINE__, {"--strict", "\\EFI\\BOOT\\BOOTX64.EFI"}, 0,
       "04 04 30 00 5C 00 45 00 46 00 49 00 5C 00 42 00 4F 00 4F 00 54 00 5C 00 42 00 4F 00 4F 00 54 00 58 00 36 00 "
       "34 00 2E 00 45 00 46 00 49 00 00 00 7F FF 04 00\n",
       {}},
  });
}

TEST(DevpathTool, ExplainsEachNodeByItsFields) {
  // Types and subtypes print in hexadecimal, so the subtype written as 99 shows as 63. Fields come
  // in the order of the bytes, not of the text: AcpiEx is written HID, CID, UID but listed HID,
  // UID, CID, and IPv4 lists the local address first. Its 27 bytes are the header, four addresses,
  // two ports, the protocol and one byte for StaticIp. An empty line separates the texts. The HID
  // made from "1" is 0x4400, which is 17 shifted left by 10, and Q is the 17th letter.
  ExpectRuns({
      {__LINE__, {"--explain", "PciRoot(0)/Pci(0x1F,0x2)/Sata(0,0,0)"}, 0,
       "Acpi 02/01 length 12: HID=0x0A0341D0 UID=0x00000000\n"
       "Pci 01/01 length 6: Function=0x02 Device=0x1F\n"
       "Sata 03/12 length 10: HBAPortNumber=0x0000 PortMultiplierPortNumber=0x0000 Lun=0x0000\n"
       "End 7F/FF length 4\n",
       {}},
      {__LINE__, {"--explain", "Pci(0,0),VenPcAnsi()", "Path(3,99,0102)"}, 0,
       "Pci 01/01 length 6: Function=0x00 Device=0x00\n"
       "EndInstance 7F/01 length 4\n"
       "VenPcAnsi 03/0A length 20: Guid=E0C14753-F9BE-11D2-9A0C-0090273FC14D (VenPcAnsi)\n"
       "End 7F/FF length 4\n"
       "\n"
       "Unknown 03/63 length 6: Data=01 02\n"
       "End 7F/FF length 4\n",
       {}},
      // Fields the node is too short for, and bytes beyond its last field.
      {__LINE__, {"--explain", "Path(1,1,00)", "Path(1,1,000102)"}, 0,
       "Pci 01/01 length 5: Function=0x00 Device=(missing)\n"
       "End 7F/FF length 4\n"
       "\n"
       "Pci 01/01 length 7: Function=0x00 Device=0x01 Extra=02\n"
       "End 7F/FF length 4\n",
       {}},
      {__LINE__, {"--explain", "IPv4(192.168.0.1,TCP,Static,10.0.0.2,10.0.0.1,255.255.255.0)"}, 0,
       "IPv4 03/0C length 27: LocalIp=10.0.0.2 RemoteIp=192.168.0.1 LocalPort=0x0000 RemotePort=0x0000 "
       "Protocol=0x0006 StaticIp=0x01 GatewayIp=10.0.0.1 SubnetMask=255.255.255.0\n"
       "End 7F/FF length 4\n",
       {}},
      // Numbers are no EISA identifiers: the self-check says what they became.
      {__LINE__, {"--explain", "AcpiEx(1,2,3,ab,cd,ef)/BBS(HD,Boot,0x1)"}, 0,
       "AcpiEx 02/02 length 25: HID=0x00004400 UID=0x00000003 CID=0x00004800 HIDSTR=\"ab\" UIDSTR=\"ef\" "
       "CIDSTR=\"cd\"\n"
       "BBS 05/01 length 13: DeviceType=0x0002 StatusFlag=0x0001 Description=\"Boot\"\n"
       "End 7F/FF length 4\n",
       {"field HID: \"1\" became Q@@0000 (an EISA identifier is three letters and a hexadecimal number",
        "field CID: \"2\" became R@@0000"}},
      {__LINE__, {"--explain", "Pci(0,0)/Pci(1"}, 1,
       "Pci 01/01 length 6: Function=0x00 Device=0x00\nEnd 7F/FF length 4\n",
       {"node 2 \"Pci(1\" has unbalanced parentheses"}},
  });
}

TEST(DevpathTool, PrintsJsonForScripts) {
  // In JSON the type and subtype are decimal numbers, so the end node shows 127 and 255, while
  // field values are strings in the notation of --explain. The nodes appear with --json alone too.
  // "converted" turns false as soon as a part is lost, though "bytes" and "nodes" still hold what
  // came before it; a mere warning leaves it true. Columns count from 1 over the whole text: in
  // "Pci(0,0)/Pci(1" the open '(' is the 13th character.
  ExpectRuns({
      {__LINE__, {"--explain", "--json", "PciRoot(0)/Pci(0x1F,0x2)"}, 0,
       "{\"text\":\"PciRoot(0)/Pci(0x1F,0x2)\",\"converted\":true,"
       "\"bytes\":\"02 01 0C 00 D0 41 03 0A 00 00 00 00 01 01 06 00 02 1F 7F FF 04 00\",\"nodes\":["
       "{\"name\":\"Acpi\",\"type\":2,\"subtype\":1,\"length\":12,\"fields\":{\"HID\":\"0x0A0341D0\",\"UID\":\"0x00000000\"}},"
       "{\"name\":\"Pci\",\"type\":1,\"subtype\":1,\"length\":6,\"fields\":{\"Function\":\"0x02\",\"Device\":\"0x1F\"}},"
       "{\"name\":\"End\",\"type\":127,\"subtype\":255,\"length\":4,\"fields\":{}}],"
       "\"errors\":[],\"warnings\":[],\"notes\":[]}\n",
       {}},
      // One object a line; the messages go to standard error as well.
      {__LINE__, {"--json", "Pci(1F,2)", "Pci(0,0)/Pci(1"}, 1,
       "{\"text\":\"Pci(1F,2)\",\"converted\":true,\"bytes\":\"01 01 06 00 02 01 7F FF 04 00\",\"nodes\":["
       "{\"name\":\"Pci\",\"type\":1,\"subtype\":1,\"length\":6,\"fields\":{\"Function\":\"0x02\",\"Device\":\"0x01\"}},"
       "{\"name\":\"End\",\"type\":127,\"subtype\":255,\"length\":4,\"fields\":{}}],\"errors\":[],"
       "\"warnings\":[\"node 1 \\\"Pci(1F,2)\\\" field Device: \\\"1F\\\" became 1 (letters in a decimal number; "
       "hexadecimal takes 0x)\"],\"notes\":[]}\n"
       "{\"text\":\"Pci(0,0)/Pci(1\",\"converted\":false,\"bytes\":\"01 01 06 00 00 00 7F FF 04 00\",\"nodes\":["
       "{\"name\":\"Pci\",\"type\":1,\"subtype\":1,\"length\":6,\"fields\":{\"Function\":\"0x00\",\"Device\":\"0x00\"}},"
       "{\"name\":\"End\",\"type\":127,\"subtype\":255,\"length\":4,\"fields\":{}}],\"errors\":["
       "\"node 2 \\\"Pci(1\\\" has unbalanced parentheses (the '(' at column 13 is never closed): it and everything "
       "after it are lost\"],\"warnings\":[],\"notes\":[]}\n",
       {"warning: \"Pci(1F,2)\"", "error: \"Pci(0,0)/Pci(1\""}},
      {__LINE__, {"--json", "a\xff"}, 1,
       "{\"text\":\"a\xff\",\"converted\":false,\"bytes\":\"\",\"nodes\":[],\"errors\":[\"not UTF-8 text of 16-bit "
       "characters without NUL\"],\"warnings\":[],\"notes\":[]}\n",
       {"not UTF-8 text"}},
  });
}

TEST(DevpathTool, RefusesBadUsage) {
  ToolRun Help = Devpath({"--help"});
  EXPECT_EQ(Help.ExitStatus, 0);
  EXPECT_NE(Help.Output.find("Usage: devpath [--explain] [--json] [--strict]"), std::string::npos);
  // Status 2 is for a command line that can't be carried out, as against 1 for a text that doesn't
  // convert. Options alone are not enough: without a text there is nothing to do.
  ExpectRuns({
      {__LINE__, {}, 2, "", {"no text given"}},
      {__LINE__, {"--explain"}, 2, "", {"no text given"}},
      {__LINE__, {"--bogus", "Pci(0,0)"}, 2, "", {"unknown option --bogus"}},
  });
}

// The lines of the texts given, one each.
std::vector<std::string> Lines(const std::string &Output) {
  std::vector<std::string> Result;
  std::istringstream Stream(Output);
  // getline takes the final newline as the end of the last line, so it adds no empty entry. An
  // empty line in between is kept, as it stands for a text that printed nothing.
  for (std::string Line; std::getline(Stream, Line);) Result.push_back(Line);
  return Result;
}

// The bytes that standard texts convert to, each checked to convert without a message.
std::vector<std::string> BytesOf(const std::vector<std::string> &Texts) {
  // With --strict a warning fails the run too, so a text that converts otherwise than written
  // can't slip in as an expected value. The "--" lets a text begin with '-'.
  std::vector<std::string> Arguments = {"--strict", "--"};
  Arguments.insert(Arguments.end(), Texts.begin(), Texts.end());
  ToolRun Run = Devpath(Arguments);
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
  // After a failure the list may be shorter than Texts, so callers that index by text compare the
  // sizes first.
  EXPECT_EQ(Run.ExitStatus, 0) << Run.Errors;
  EXPECT_EQ(Run.Errors, "");
  return Lines(Run.Output);
}

// A line as a tool prints it or a person writes it: the bytes it converts to,
// given as the standard text of the same bytes (empty: it does not convert),
// a message that it gives (empty: none), and the exit status without and
// with --strict. GUID1 and GUID2 stand for two GUIDs.
struct FormCase {
  int Line;
  std::vector<std::string> Options;
  std::string Text;
  // Written as a standard text rather than as bytes, and it must itself convert without a message,
  // since BytesOf runs it under --strict.
  std::string SameBytesAs;
  std::string Message;
  int ExitStatus;
  int StrictExitStatus;
};

// Works in two passes. The first collects the standard texts of all cases and converts them in one
// run; the second runs each case twice, without and with --strict, and compares its output with
// the bytes from the first pass.
void ExpectForms(const std::vector<FormCase> &Cases) {
  std::vector<std::string> Meant;
  for (const FormCase &Case : Cases) {
    if (!Case.SameBytesAs.empty()) Meant.push_back(WithGuids(Case.SameBytesAs));
  }
  // A table in which no case converts leaves Meant empty. The tool would then be started without a
  // text, which is a usage error, so BytesOf is skipped.
  std::vector<std::string> MeantBytes = Meant.empty() ? Meant : BytesOf(Meant);
  // Guards the indexing by Next below: one missing line would shift every later case to the wrong
  // bytes.
  ASSERT_EQ(MeantBytes.size(), Meant.size());
  size_t Next = 0;
  for (const FormCase &Case : Cases) {
    SCOPED_TRACE(Case.Line);
    // Next moves on only for cases that put a text into Meant, so both loops must use the same
    // condition. It is read outside the loop over Strict, so that both runs of a case share one
    // entry.
    std::string Bytes = Case.SameBytesAs.empty() ? "" : MeantBytes[Next++];
    for (bool Strict : {false, true}) {
      std::vector<std::string> Arguments = Case.Options;
      // Inserted at the front, so it stands ahead of the case's own options and of the "--" that
      // ends them.
      if (Strict) Arguments.insert(Arguments.begin(), "--strict");
      Arguments.push_back("--");
      // Text, SameBytesAs and Message all go through the same replacement, so GUID1 means the same
      // GUID in each of them.
      Arguments.push_back(WithGuids(Case.Text));
      ToolRun Run = Devpath(Arguments);
      EXPECT_EQ(Run.ExitStatus, Strict ? Case.StrictExitStatus : Case.ExitStatus) << Run.Errors;
      // Strictness must not change the bytes, so both runs expect the same line; for a case that
      // doesn't convert, this is an empty line.
      EXPECT_EQ(Run.Output, Bytes + "\n");
      if (Case.Message.empty()) {
        EXPECT_EQ(Run.Errors, "");
      } else {
        // The message is searched for in both runs, so --strict may not drop or reword it.
        EXPECT_NE(Run.Errors.find(WithGuids(Case.Message)), std::string::npos) << Run.Errors;
      }
    }
  }
}

TEST(DevpathTool, ReadsTheFormsThatToolsPrintAsTheyMean) {
  // These forms convert to what they mean, so the tool gives at most a note, and a note doesn't
  // fail --strict: both statuses are 0. A path with '/' or ',' inside the name can't be written as
  // a plain standard text, as these would split it, so the expected side spells its UTF-16 bytes
  // with MediaPath(4,...). For a whole boot entry, the label ends at the TAB and the optional data
  // begins behind the last node's ')'. In the shell's text, 0xBE1AFDFA is the same signature as
  // 3189439994, and the omitted field of Sata(0,,0) becomes 0xFFFF.
  ExpectForms({
      // efibootmgr prints File Path nodes as File(...), and may keep '/' in the name.
      {__LINE__, {}, "HD(1,GPT,GUID1,0x800,0x100000)/File(\\EFI\\BOOT\\BOOTX64.EFI)",
       "HD(1,GPT,GUID1,0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI",
       "note: \"HD(1,GPT,GUID1,0x800,0x100000)/File(\\EFI\\BOOT\\BOOTX64.EFI)\": node 2 "
       "\"File(\\EFI\\BOOT\\BOOTX64.EFI)\" is read as the file path \"\\EFI\\BOOT\\BOOTX64.EFI\", which efibootmgr "
       "prints as File(...)",
       0, 0},
      {__LINE__, {}, "File(/EFI/x,y)", "MediaPath(4,2F004500460049002F0078002C0079000000)",
       "is read as the file path \"/EFI/x,y\"", 0, 0},
      {__LINE__, {}, "FvVol(GUID1)/FvFile(GUID2)", "Fv(GUID1)/FvFile(GUID2)",
       "node 1 \"FvVol(GUID1)\" is read as \"Fv(GUID1)\", the firmware volume that efibootmgr prints as FvVol(...)", 0,
       0},
      // Whole efibootmgr -v lines, active or not, with the optional data behind the path.
      {__LINE__, {"--efibootmgr"}, "Boot0001* debian\tHD(1,GPT,GUID1,0x800,0x100000)/File(\\EFI\\debian\\shimx64.efi)",
       "HD(1,GPT,GUID1,0x800,0x100000)/\\EFI\\debian\\shimx64.efi",
       "note: \"HD(1,GPT,GUID1,0x800,0x100000)/File(\\EFI\\debian\\shimx64.efi)\": the path of Boot0001 \"debian\"\n",
       0, 0},
      {__LINE__, {"--efibootmgr"},
       "Boot0002* UEFI OS\tHD(1,GPT,GUID1,0x800,0x100000)/File(\\EFI\\BOOT\\BOOTX64.EFI)..BO",
       "HD(1,GPT,GUID1,0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI",
       "the path of Boot0002 \"UEFI OS\"; its optional data \"..BO\" is left out", 0, 0},
      {__LINE__, {"--efibootmgr"},
       "Boot0002* UEFI OS\tHD(1,GPT,GUID1,0x800,0x100000)/File(\\EFI\\BOOT\\BOOTX64.EFI)0000424f",
       "HD(1,GPT,GUID1,0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI", "its optional data \"0000424f\" is left out", 0, 0},
      // Newer versions print the file path as it stands, to the end of the line.
      {__LINE__, {"--efibootmgr"}, "Boot0006* Fedora\tHD(1,GPT,GUID1,0x800,0x12C000)/\\EFI\\fedora\\shim x64.efi",
       "HD(1,GPT,GUID1,0x800,0x12C000)/\\EFI\\fedora\\shim x64.efi",
       "note: \"HD(1,GPT,GUID1,0x800,0x12C000)/\\EFI\\fedora\\shim x64.efi\": the path of Boot0006 \"Fedora\"\n",
       0, 0},
      {__LINE__, {"--efibootmgr"}, "Boot0005  Shell\tFvVol(GUID1)/FvFile(GUID2){auto_created_boot_option}",
       "Fv(GUID1)/FvFile(GUID2)", "the path of Boot0005 \"Shell\"; its optional data \"{auto_created_boot_option}\"",
       0, 0},
      {__LINE__, {"--efibootmgr"},
       "Boot0000* Windows Boot Manager\tHD(2,GPT,GUID1,0x96800,0x32000)/File(\\EFI\\Microsoft\\Boot\\bootmgfw.efi)"
       "WINDOWS.........x...B.C.D.O.B.J.E.C.T.=.{.9.d.e.a.}....",
       "HD(2,GPT,GUID1,0x96800,0x32000)/\\EFI\\Microsoft\\Boot\\bootmgfw.efi",
       "its optional data \"WINDOWS.........x...B.C.D.O.B.J.E.C.T.=.{.9.d.e.a.}....\" is left out", 0, 0},
      // The UEFI shell's standard texts give no message.
      {__LINE__, {}, "PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/HD(1,MBR,0xBE1AFDFA,0x3F,0xFBFC1)",
       "PciRoot(0)/Pci(0x1F,0x2)/Sata(0,,0)/HD(1,MBR,3189439994,63,0xFBFC1)", "", 0, 0},
      {__LINE__, {}, "PciRoot(0x0)/Pci(0x3,0x0)/MAC(525400123456,0x1)/IPv4(0.0.0.0,0x0,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)",
       "PciRoot(0)/Pci(3,0)/MAC(525400123456,1)/IPv4(0.0.0.0)", "", 0, 0},
  });
}

TEST(DevpathTool, WarnsOfEveryFieldThatConvertsOtherwiseThanWritten) {
  // All these texts convert, but not as written, so the status is 0 without --strict and 1 with
  // it. Too large numbers go wrong in two ways: beyond 64 bits they stop at the largest value,
  // while beyond the field's width the upper bits are lost, so 300 in one byte becomes 300 - 256 =
  // 44. The drive bay counts from 1 to 256, so 257 comes round to 1. Where an address, GUID or
  // byte string does not read, the field becomes zero.
  ExpectForms({
      // Hexadecimal letters in a number without 0x read as a smaller decimal number.
      {__LINE__, {}, "Pci(1F,2)", "Pci(1,2)",
       "warning: \"Pci(1F,2)\": node 1 \"Pci(1F,2)\" field Device: \"1F\" became 1 (letters in a decimal number; "
       "hexadecimal takes 0x)",
       0, 1},
      {__LINE__, {}, "Pci(1F|2)", "Pci(1,0)", "field Device: \"1F|2\" became 1 (no number)", 0, 1},
      {__LINE__, {}, "PcCard(300)", "PcCard(44)",
       "field FunctionNumber: \"300\" became 44 (more than the field holds, 0xFF)",
       0, 1},
      {__LINE__, {}, "Fibre(0x10000000000000000,0)", "Fibre(0xFFFFFFFFFFFFFFFF,0)",
       "field WWN: \"0x10000000000000000\" became 0xFFFFFFFFFFFFFFFF (beyond 64 bits)", 0, 1},
      {__LINE__, {}, "HD(1,MBR,0x123456789,0x800,0x1000)", "HD(1,MBR,0x23456789,0x800,0x1000)",
       "field Signature: \"0x123456789\" became 0x23456789 (more than the field holds, 0xFFFFFFFF)", 0, 1},
      // Text glued after a node's ')' is dropped.
      {__LINE__, {}, "PciRoot(0)/Pci(0x1F,0x2)junk", "PciRoot(0)/Pci(0x1F,0x2)",
       "node 2 \"Pci(0x1F,0x2)junk\" drops \"junk\" after its ')'", 0, 1},
      {__LINE__, {}, "File(\\EFI\\x.efi)..BO", "\\EFI\\x.efi",
       "node 1 \"File(\\EFI\\x.efi)..BO\" drops \"..BO\" after its ')'",
       0, 1},
      // Fields that do not read become zero, or are cut short.
      {__LINE__, {}, "Fv(1C2B04A1-2C42-4D3B-D080-6A65335005E)", "Fv(00000000-0000-0000-0000-000000000000)",
       "field FvName: \"1C2B04A1-2C42-4D3B-D080-6A65335005E\" became 00000000-0000-0000-0000-000000000000 (no GUID "
       "(8-4-4-4-12): it did not read)",
       0, 1},
      {__LINE__, {}, "MAC(0A1B2C3D4E5F6A,0)", "MAC(0A1B2C3D4E5F,0)",
       "field MacAddress: \"0A1B2C3D4E5F6A\" became 0A1B2C3D4E5F (digits beyond the field's 6 bytes are dropped)", 0,
       1},
      {__LINE__, {}, "MAC(52:54:00:12:34:56,1)", "MAC(000000000000,1)",
       "field MacAddress: \"52:54:00:12:34:56\" became 000000000000 (no hexadecimal digit pairs: it did not read)", 0,
       1},
      {__LINE__, {}, "IPv4(192.168.0.300)", "IPv4(0.0.0.0)",
       "field RemoteIp: \"192.168.0.300\" became 0.0.0.0 (no IPv4 address: it did not read)", 0, 1},
      {__LINE__, {}, "IPv6(fe80::1::2)", "IPv6(::)", "field RemoteIp: \"fe80::1::2\" became :: (no IPv6 address", 0,
       1},
      {__LINE__, {}, "Dns(10.0.0.53,fe80::1)", "Dns(10.0.0.53,0.0.0.0)",
       "field DnsServerIp 2: \"fe80::1\" became 0.0.0.0 (no IPv4 address: it did not read)", 0, 1},
      {__LINE__, {}, "VenHw(GUID1,123)", "VenHw(GUID1,0000)",
       "field Data: \"123\" became 0000 (an odd number of digits)",
       0, 1},
      {__LINE__, {}, "NVMe(1,01-02-03-04-05-06-07-08-09)", "NVMe(1,01-02-03-04-05-06-07-08)",
       "field EUI64: \"01-02-03-04-05-06-07-08-09\" became 01-02-03-04-05-06-07-08 (only eight bytes are read)", 0, 1},
      {__LINE__, {}, "Wi-Fi(A very long network name of 34 ch.)", "Wi-Fi(A very long network name of 34 c)",
       "field SSId: \"A very long network name of 34 ch.\" became \"A very long network name of 34 c\" (cut to the "
       "field's 32 characters)",
       0, 1},
      {__LINE__, {}, "Acpi(0x0A0341D0,0)", "Acpi(PXP41D0,0)",
       "field HID: \"0x0A0341D0\" became PXP41D0 (an EISA identifier is three letters and a hexadecimal number, as "
       "PNP0A03)",
       0, 1},
      // Words match with letter case; a field that takes words takes no number.
      {__LINE__, {}, "Ata(secondary,Master,0)", "Ata(Primary,Master,0)",
       "field PrimarySecondary: \"secondary\" became Primary (words match with letter case: \"Secondary\")", 0, 1},
      {__LINE__, {}, "UartFlowCtrl(2)", "UartFlowCtrl(None)",
       "field FlowControlMap: \"2\" became None (no word of this field (XonXoff, Hardware, None))", 0, 1},
      {__LINE__, {}, "SasEx(0x5000,0,0,SATA,External,Expanded,257)", "SasEx(0x5000,0,0,SATA,External,Expanded,1)",
       "field DeviceTopology drive bay: \"257\" became 1 (more than the field holds, 0x100)", 0, 1},
      {__LINE__, {}, "iSCSI(t,1,0,crc32c,None,None,TCP)", "iSCSI(t,1,0,None,None,None,TCP)",
       "field LoginOption header digest: \"crc32c\" became None (words match with letter case: \"CRC32C\")", 0, 1},
      // Parameters that are not read.
      {__LINE__, {}, "IPv4(10.0.0.1,UDP,DHCP,10.0.0.2,10.0.0.254,)", "IPv4(10.0.0.1,UDP,DHCP,10.0.0.2)",
       "field GatewayIp: \"10.0.0.254\" became 0.0.0.0 (read only together with SubnetMask)", 0, 1},
      {__LINE__, {}, "Pci(0,0,5)", "Pci(0,0)", "node 1 \"Pci(0,0,5)\" parameter 3 \"5\" is not read", 0, 1},
      {__LINE__, {}, "AcpiAdr(1,,3)", "AcpiAdr(1)", "parameter 3 \"3\" is not read", 0, 1},
      // Parentheses that the converter passes over.
      {__LINE__, {}, "Pci(0,0)/)Pci(1,0)", "Pci(0,0)/Pci(1,0)", "the ')' at column 10 is passed over", 0, 1},
      // A keyword in other letter case, and a misspelt one.
      {__LINE__, {}, "SATA(0,0,0)", "MediaPath(4,5300410054004100280030002C0030002C00300029000000)",
       "node 1 \"SATA(0,0,0)\" became a File Path node: \"SATA\" is no keyword (did you mean \"Sata\"?)", 0, 1},
  });
}

TEST(DevpathTool, NamesTheOlderEfibootmgrFormsWithTheTextToWrite) {
  // No case here converts, so each expects an empty line and status 1 with or without --strict;
  // the use lies in the text to write instead. The old numbers are hexadecimal without 0x:
  // PCI(1f,2) becomes Pci(0x1F,0x2). ACPI(a0341d0,...) maps to PciRoot and a0841d0 to PcieRoot.
  // The old HD(...) gives start and size before the GUID, so its fields also change places. In
  // PCI(x,2) the x is no hexadecimal digit, so no replacement can be offered.
  ExpectForms({
      {__LINE__, {}, "ACPI(a0341d0,0)PCI(1f,2)", "",
       "error: \"ACPI(a0341d0,0)PCI(1f,2)\": the older efibootmgr form (ACPI(...), PCI(...) and nodes glued without "
       "'/') is not converted: write \"PciRoot(0x0)/Pci(0x1F,0x2)\" instead",
       1, 1},
      {__LINE__, {}, "ACPI(a0841d0,1)/PCI(1,1)/USB(1,0)", "",
       "(ACPI(...) and PCI(...)) is not converted: write \"PcieRoot(0x1)/Pci(0x1,0x1)/USB(1,0)\" instead", 1, 1},
      {__LINE__, {}, "Pci(0x1F,0x2)SATA(0,0,0)", "",
       "(nodes glued without '/') is not converted: write \"Pci(0x1F,0x2)/Sata(0,0,0)\" instead", 1, 1},
      {__LINE__, {}, "HD(1,800,100000,GUID1)File(\\EFI\\x.efi)", "",
       "(HD(...) with hexadecimal without 0x and nodes glued without '/') is not converted: write "
       "\"HD(1,GPT,GUID1,0x800,0x100000)/\\EFI\\x.efi\" instead",
       1, 1},
      {__LINE__, {"--efibootmgr"},
       "Boot0003* Old\tACPI(a0341d0,0)PCI(1f,2)SATA(0,0,0)HD(1,800,100000,GUID1)File(\\EFI\\x.efi)RC",
       "",
       "write \"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0,0,0)/HD(1,GPT,GUID1,0x800,0x100000)/\\EFI\\x.efi\" instead", 1, 1},
      {__LINE__, {}, "PciRoot(0)/01010600021f", "",
       "(raw node bytes) is not converted: write \"PciRoot(0)/Pci(0x1F,0x2)\" instead", 1, 1},
      // Without a standard text for it, the form is named alone.
      {__LINE__, {}, "PCI(x,2)", "", "the older efibootmgr form (PCI(...)) is not converted\n", 1, 1},
  });
}

// Texts copied from a firmware's display that no converter reads: named,
// with what to write instead, and not converted.
TEST(DevpathTool, NamesTheFirmwareDisplayFormsWithTheTextToWrite) {
  // The signature's form decides the partition scheme: eight hexadecimal digits give MBR, a GUID
  // gives GPT. START and SIZE stay as words, because the display form doesn't hold them. A mapping
  // name such as fs0: or BLK2: counts only at the beginning of the text; behind another node it is
  // an ordinary file name, and so is "a:\x", whose "a:" is no such name.
  ExpectForms({
      {__LINE__, {}, "HD(Part1,Sig00112233)", "",
       "error: \"HD(Part1,Sig00112233)\": node 1 \"HD(Part1,Sig00112233)\" is the EFI 1.x display form of a hard "
       "drive node, which leaves out the partition's start and size: write \"HD(1,MBR,0x00112233,START,SIZE)\" "
       "instead, with the partition's first sector and its size in sectors",
       1, 1},
      {__LINE__, {}, "PciRoot(0)/Pci(0x1F,0x2)/Sata(0,0,0)/HD(Part2,SigGUID1)", "",
       "node 4 \"HD(Part2,SigGUID1)\" is the EFI 1.x display form of a hard drive node, which leaves out the "
       "partition's start and size: write \"HD(2,GPT,GUID1,START,SIZE)\" instead",
       1, 1},
      {__LINE__, {}, "fs0:\\EFI\\BOOT\\BOOTX64.EFI", "",
       "error: \"fs0:\\EFI\\BOOT\\BOOTX64.EFI\": node 1 \"fs0:\\EFI\\BOOT\\BOOTX64.EFI\" begins with the shell "
       "mapping name \"fs0:\", which stands for a volume and is no device path: write the volume's device path in "
       "its place, as the shell's \"map -v fs0\" shows it, followed by \"/\\EFI\\BOOT\\BOOTX64.EFI\"",
       1, 1},
      {__LINE__, {}, "BLK2:/EFI", "", "node 1 \"BLK2:\" begins with the shell mapping name \"BLK2:\"", 1, 1},
      // Other texts with a colon or an HD node stay as they were.
      {__LINE__, {}, "a:\\x", "MediaPath(4,61003A005C0078000000)", "", 0, 0},
      {__LINE__, {}, "Pci(0,0)/fs0:", "Pci(0,0)/MediaPath(4,6600730030003A000000)", "", 0, 0},
      {__LINE__, {}, "HD(1,MBR,0x00112233,0x800,0x1000)", "HD(1,MBR,0x00112233,0x800,0x1000)", "", 0, 0},
  });
}

TEST(DevpathTool, RefusesWhatItCannotRead) {
  // A path cut off by an unbalanced node still prints the nodes before it, so SameBytesAs is set
  // although the status is 1. Columns count from 1 over the whole text: the unclosed '(' of the
  // first case is its 24th character. With --efibootmgr, a text given as an argument must be a
  // boot entry with a path; a line such as BootOrder is an error here, whereas on standard input
  // it is passed over.
  ExpectForms({
      {__LINE__, {}, "PciRoot(0)/Pci(1,0)/Pci(2", "PciRoot(0)/Pci(1,0)",
       "node 3 \"Pci(2\" has unbalanced parentheses (the '(' at column 24 is never closed): it and everything after "
       "it are lost",
       1, 1},
      {__LINE__, {}, "Pci(1,0)/Pci(0,0))", "Pci(1,0)",
       "node 2 \"Pci(0,0))\" has unbalanced parentheses (the ')' at column 18 closes none)", 1, 1},
      {__LINE__, {"--efibootmgr"}, "Boot0004* No path", "",
       "error: \"Boot0004* No path\": no TAB between the label and the path (efibootmgr prints paths with -v)", 1, 1},
      {__LINE__, {"--efibootmgr"}, "BootOrder: 0001,0000", "",
       "no efibootmgr boot entry: it does not begin with BootXXXX", 1, 1},
  });
}

// A text, the bytes it is compared with, the message and exit status.
struct CompareCase {
  int Line;
  std::string Text;
  std::string Bytes;
  std::string Message;  // empty: none
  int ExitStatus;
};

TEST(DevpathTool, ComparesThePathWithAByteDump) {
  // The 12 bytes of PciRoot(0), with a trailing blank so that the next node's bytes can follow.
  // All but the file path case build on it.
  const std::string Root = "02 01 0C 00 D0 41 03 0A 00 00 00 00 ";
  // A dump may mix letter case and separate bytes or nodes with blanks and '/'. When both nodes
  // are of one kind, the message names the field that differs; otherwise it shows each node as
  // text. Paths of unequal length differ where one ends first. For "\EFI\A" the lengths already
  // differ: 6 characters and a NUL give 4 + 14 = 18 bytes, against 10 for "\A". The last dump
  // lacks its end node, so it is no path to compare with.
  const std::vector<CompareCase> Cases = {
      {__LINE__, "PciRoot(0)/Pci(0x1F,0x2)", Root + "01 01 06 00 02 1F 7F FF 04 00", "", 0},
      // As the "dp:" line of newer efibootmgr versions shows it: lower case, nodes apart.
      {__LINE__, "PciRoot(0)/Pci(0x1F,0x2)", "02010c00d041030a00000000 / 010106 00021f / 7fff0400", "", 0},
      {__LINE__, "PciRoot(0)/Pci(1F,2)", Root + "01 01 06 00 02 1F 7F FF 04 00",
       "differs from the compared bytes: node 2 (Pci) field Device: the text gives 0x01, the bytes 0x1F; the bytes "
       "hold Pci(0x1F,0x2)",
       1},
      {__LINE__, "PciRoot(0)/Pci(0x1F,0x2)", Root + "03 12 0A 00 00 00 FF FF 00 00 7F FF 04 00",
       "node 2: the text gives Pci(0x1F,0x2), the bytes Sata(0x0,0xFFFF,0x0)", 1},
      {__LINE__, "PciRoot(0)", Root + "01 01 06 00 02 1F 7F FF 04 00",
       "node 2: the text gives the end of the path, the bytes Pci(0x1F,0x2)", 1},
      {__LINE__, "\\EFI\\A", "04 04 0A 00 5C 00 41 00 00 00 7F FF 04 00",
       "node 1 (FilePath) length: the text gives 18 bytes, the bytes 10; the bytes hold \\A", 1},
      {__LINE__, "PciRoot(0)", Root + "01 01 06 00", "the compared bytes are no device path", 1},
  };
  for (const CompareCase &Case : Cases) {
    SCOPED_TRACE(Case.Line);
    // The bytes go in as one argument behind --compare and must stand before their text. Only the
    // status and the messages are checked in this loop.
    ToolRun Run = Devpath({"--compare", Case.Bytes, Case.Text});
    EXPECT_EQ(Run.ExitStatus, Case.ExitStatus) << Run.Errors;
    if (Case.Message.empty()) {
      EXPECT_EQ(Run.Errors, "");
    } else {
      EXPECT_NE(Run.Errors.find(Case.Message), std::string::npos) << Run.Errors;
    }
  }
  // A dump that doesn't read fails only the comparison: the text's own bytes still print and the
  // status is 1. A --compare behind the text is a mistake in the command line itself, so nothing
  // prints and the status is 2.
  ExpectRuns({
      {__LINE__, {"--compare", "zz", "Pci(0,0)"}, 1, "01 01 06 00 00 00 7F FF 04 00\n",
       {"\"Pci(0,0)\": the compared text \"zz\" is no byte dump"}},
      {__LINE__, {"Pci(0,0)", "--compare", "7FFF0400"}, 2, "", {"--compare stands before the text it compares"}},
  });
}

TEST(DevpathTool, ReadsEfibootmgrOutputAndSecondColumnsFromStandardInput) {
  // The entries of efibootmgr -v, each "dp:" line compared with the entry
  // above it; the other lines are passed over.
  const std::string Efibootmgr =
      "BootCurrent: 0001\n"
      "Timeout: 1 seconds\n"
      "BootOrder: 0001,0000\n"
      "Boot0000* EFI Shell\tFvVol(" + std::string(Guid1Text) + ")/FvFile(" + Guid2Text + ")\n"
      "Boot0001* Linux\tPciRoot(0x0)/Pci(0x1f,0x2)\n"
      "      dp: 02 01 0c 00 d0 41 03 0a 00 00 00 00 / 01 01 06 00 02 1f / 7f ff 04 00\n"
      "Boot0002* Other\tPciRoot(0x0)/Pci(0x1f,0x2)\n"
      "      dp: 02 01 0c 00 d0 41 03 0a 00 00 00 00 / 01 01 06 00 02 1e / 7f ff 04 00\n";
  // Expected[0] is the firmware volume path of Boot0000, and Expected[1] the disk controller path
  // that Boot0001 and Boot0002 share.
  std::vector<std::string> Expected = BytesOf({WithGuids("Fv(GUID1)/FvFile(GUID2)"), "PciRoot(0)/Pci(0x1F,0x2)"});
  ToolRun Run = Devpath({"--efibootmgr", "-"}, Efibootmgr);
  // One differing entry is enough to fail the whole run: Boot0002, whose "dp:" line holds device
  // 1E where its text says 1f.
  EXPECT_EQ(Run.ExitStatus, 1);
  // Three entries give three lines, and the header and "dp:" lines none. The bytes come from the
  // text of the entry, never from its "dp:" line, so the last two lines are equal although one
  // comparison fails.
  EXPECT_EQ(Run.Output, Expected[0] + "\n" + Expected[1] + "\n" + Expected[1] + "\n");
  EXPECT_NE(Run.Errors.find("the path of Boot0000 \"EFI Shell\""), std::string::npos) << Run.Errors;
  EXPECT_NE(Run.Errors.find("error: \"PciRoot(0x0)/Pci(0x1f,0x2)\": differs from the compared bytes: node 2 (Pci) "
                            "field Device: the text gives 0x1F, the bytes 0x1E"),
            std::string::npos)
      << Run.Errors;
  // The first "differs" error after the mention of Boot0001 must also be the last one in the
  // output. Both entries have the same path text, so an error for Boot0001 as well would make the
  // two positions unequal.
  EXPECT_EQ(Run.Errors.find("error: \"PciRoot(0x0)/Pci(0x1f,0x2)\": differs", Run.Errors.find("Boot0001") + 1),
            Run.Errors.rfind("error: \"PciRoot(0x0)/Pci(0x1f,0x2)\": differs"))
      << "only the second entry differs: " << Run.Errors;

  // Other texts may carry the bytes to compare with after a TAB.
  ExpectRuns({{__LINE__, {"-"}, 1, Expected[1] + "\n" + Expected[1] + "\n",
               {"error: \"PciRoot(0)/Pci(0x1F,0x2)\": differs from the compared bytes: node 1 (Acpi) field UID"}}},
             "PciRoot(0)/Pci(0x1F,0x2)\t" + Expected[1] + "\n" + "PciRoot(0)/Pci(0x1F,0x2)\t02 01 0C 00 D0 41 03 0A 01 "
             "00 00 00 01 01 06 00 02 1F 7F FF 04 00\n");
}

// Every keyword's standard text converts without a message, and the same
// bytes written raw, as older efibootmgr versions print them, are named
// with that very text: the standard text printed from the node table's
// layouts reads back to its bytes.
TEST(DevpathTool, PrintsTheStandardTextOfEveryKeywordsNodes) {
  std::vector<std::string> Texts;
  for (const std::string &Text : StandardTexts) Texts.push_back(WithGuids(Text));
  // One run converts all the texts, and line Index of its output belongs to text Index; the size
  // check below makes sure of that before the two lists are used together.
  std::vector<std::string> Bytes = BytesOf(Texts);
  ASSERT_EQ(Bytes.size(), Texts.size());
  // The "--" takes place 0, so the raw form of text Index is at Raw[Index + 1].
  std::vector<std::string> Raw = {"--"};
  // A copy, not a reference, since the blanks are removed in place and Bytes should keep its
  // lines.
  for (std::string Line : Bytes) {
    // Leaves one unbroken run of hexadecimal digits, end node included: Pci(0,0) would be passed
    // as "0101060000007FFF0400".
    Line.erase(std::remove(Line.begin(), Line.end(), ' '), Line.end());
    Raw.push_back(Line);
  }
  ToolRun Run = Devpath(Raw);
  // Raw bytes are recognised but not converted, so the run fails by design; what counts is the
  // text that each message proposes.
  EXPECT_EQ(Run.ExitStatus, 1);
  for (size_t Index = 0; Index < Texts.size(); ++Index) {
    SCOPED_TRACE(Texts[Index]);
    // The match runs from the quoted raw bytes to the newline after "instead", so the proposed
    // text must equal the standard text exactly. A node printed with a field missing, added or in
    // another notation fails here under its own text's trace.
    EXPECT_NE(Run.Errors.find("\"" + Raw[Index + 1] + "\": the older efibootmgr form (raw node bytes) is not "
                              "converted: write \"" + Texts[Index] + "\" instead\n"),
              std::string::npos)
        << Run.Errors;
  }
}

}  // namespace

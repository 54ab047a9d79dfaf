// The devpath tool through its command line: output, exit status and the
// messages that name a lost, refused or misspelt node.
#include <gtest/gtest.h>

#include "tests/tools/tool_runner.h"

namespace {

ToolRun Devpath(const std::vector<std::string> &Arguments, const std::string &Input = "") {
  return RunTool(DEVPATH_TOOL, Arguments, Input);
}

struct ToolCase {
  int Line;
  std::vector<std::string> Arguments;
  int ExitStatus;
  std::string Output;
  std::vector<std::string> Messages;  // each must appear on standard error
};

void ExpectRuns(const std::vector<ToolCase> &Cases, const std::string &Input = "") {
  for (const ToolCase &Case : Cases) {
    SCOPED_TRACE(Case.Line);
    ToolRun Run = Devpath(Case.Arguments, Input);
    EXPECT_EQ(Run.ExitStatus, Case.ExitStatus) << Run.Errors;
    EXPECT_EQ(Run.Output, Case.Output);
    for (const std::string &Message : Case.Messages) EXPECT_NE(Run.Errors.find(Message), std::string::npos) << Run.Errors;
    if (Case.Messages.empty()) EXPECT_EQ(Run.Errors, "");
  }
}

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
  ExpectRuns({{__LINE__, {"-"}, 0, "01 01 06 00 00 00 7F FF 04 00\n01 01 06 00 00 01 7F FF 04 00\n", {}},
              {__LINE__, {"Pci(2,0)", "-"}, 0,
               "01 01 06 00 00 02 7F FF 04 00\n01 01 06 00 00 00 7F FF 04 00\n01 01 06 00 00 01 7F FF 04 00\n", {}}},
             "Pci(0,0)\r\n\nPci(1,0)\n");
}

TEST(DevpathTool, NamesEveryNodeThatDoesNotConvert) {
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
  const std::string Sta = "04 04 1A 00 53 00 74 00 61 00 28 00 30 00 2C 00 30 00 2C 00 30 00 29 00 00 00 ";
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
      {__LINE__, {"--explain", "AcpiEx(1,2,3,ab,cd,ef)/BBS(HD,Boot,0x1)"}, 0,
       "AcpiEx 02/02 length 25: HID=0x00004400 UID=0x00000003 CID=0x00004800 HIDSTR=\"ab\" UIDSTR=\"ef\" "
       "CIDSTR=\"cd\"\n"
       "BBS 05/01 length 13: DeviceType=0x0002 StatusFlag=0x0001 Description=\"Boot\"\n"
       "End 7F/FF length 4\n",
       {}},
      {__LINE__, {"--explain", "Pci(0,0)/Pci(1"}, 1, "Pci 01/01 length 6: Function=0x00 Device=0x00\nEnd 7F/FF length 4\n",
       {"node 2 \"Pci(1\" has unbalanced parentheses"}},
  });
}

TEST(DevpathTool, RefusesBadUsage) {
  ToolRun Help = Devpath({"--help"});
  EXPECT_EQ(Help.ExitStatus, 0);
  EXPECT_NE(Help.Output.find("Usage: devpath [--explain] [--strict]"), std::string::npos);
  ExpectRuns({
      {__LINE__, {}, 2, "", {"no text given"}},
      {__LINE__, {"--explain"}, 2, "", {"no text given"}},
      {__LINE__, {"--bogus", "Pci(0,0)"}, 2, "", {"unknown option --bogus"}},
  });
}

}  // namespace

// The capsule-file tool through its command line: capsule file listings and
// hand-off records, sound and corrupt, with the driver's own verdict.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/tools/capsule_bytes.h"
#include "tests/tools/tool_runner.h"

namespace {

// Runs the built capsule-file tool on files made byte by byte and checks its exit status and
// output, first for capsule files, then for hand-off records passed with --record. Each table row
// is written to a scratch file, the tool runs on its path, and that path is turned back into FILE
// so the expected text does not depend on the scratch folder. Sound input exits with 0, corrupt or
// refused input with 1, and bad usage or an unreadable path with 2. The expected texts are
// substrings of the output, and their order among themselves is not checked.
struct FileCase {
  int Line;
  std::string Bytes;
  int ExitStatus;
  std::vector<std::string> Lines;  // each must appear in the output
};

TEST(CapsuleFileTool, ListsCapsulesAndJudgesTheLayout) {
  const std::string Single = Capsule(0x40, '\x11');
  // Offsets follow from the sizes: the combined header takes 16 bytes, so capsule 1 starts at
  // 0x10, capsule 2 at 0x10 + 0x40 = 0x50, and the file ends at 0x50 + 0x60 = 0xB0. That end is
  // where a header claiming three capsules sends the tool for the third. A capsule at 0x10 that
  // claims 0x41 bytes would end at 0x51, one byte past a file that ends at 0x50.
  const std::vector<FileCase> Cases = {
      {__LINE__, Single, 0,
       {"file: FILE, 64 bytes\nlayout: single capsule\n"
        "capsule 1: offset 0x0, size 0x40, GUID 11111111-1111-1111-1111-111111111111\n"
        "driver: LoadCapsules lists 1 capsules\nlayout: sound\n"}},
      {__LINE__, CombinedHeader(2) + Capsule(0x40, '\x11') + Capsule(0x60, '\x22'), 0,
       {"layout: combined, \"LSPC\" header version 1, 2 capsules\n"
        "capsule 1: offset 0x10, size 0x40, GUID 11111111-1111-1111-1111-111111111111\n"
        "capsule 2: offset 0x50, size 0x60, GUID 22222222-2222-2222-2222-222222222222\n"
        "driver: LoadCapsules lists 2 capsules\nlayout: sound\n"}},
      {__LINE__, CombinedHeader(0), 0, {"0 capsules\ndriver: LoadCapsules lists 0 capsules\nlayout: sound\n"}},
      {__LINE__, Single + "tail", 0, {"note: 4 bytes after the last capsule", "layout: sound\n"}},
      {__LINE__, CombinedHeader(3) + Capsule(0x40, '\x11') + Capsule(0x60, '\x22'), 1,
       {"capsule 2: offset 0x50", "fault: capsule 3 at offset 0xB0: its header reaches past the end of the file\n",
        "driver: LoadCapsules refuses the file: Volume Corrupt\nlayout: corrupt\n"}},
      {__LINE__, CombinedHeader(1) + Capsule(0x40, '\x11', 0x41), 1,
       {"fault: capsule 1 at offset 0x10: its size 0x41 reaches past the end of the file\n", "layout: corrupt\n"}},
      {__LINE__, Capsule(0x40, '\x11', 0x10), 1,
       {"fault: capsule 1 at offset 0x0: its size 0x10 is smaller than its header\n", "layout: corrupt\n"}},
      {__LINE__, "LSPC\x01\x01", 1, {"fault: the \"LSPC\" header needs 16 bytes, the file has 6\n", "layout: corrupt\n"}},
      {__LINE__, "", 1, {"file: FILE, 0 bytes", "its header reaches past the end of the file", "layout: corrupt\n"}},
  };
  ScratchFolder Scratch;
  for (const FileCase &Case : Cases) {
    SCOPED_TRACE(Case.Line);
    std::string Path = Scratch.Write("FILE", Case.Bytes);
    ToolRun Run = RunTool(CAPSULE_FILE_TOOL, {Path});
    EXPECT_EQ(Run.ExitStatus, Case.ExitStatus);
    // A corrupt file is a verdict, not a failure of the tool: the faults are looked for in Output,
    // and Errors must stay empty for these rows too.
    EXPECT_EQ(Run.Errors, "");
    std::string Output = Run.Output;
    // Only the first occurrence of the path is replaced. If the path is absent the output stays as
    // it is, and a row that expects "file: FILE" then fails.
    size_t Named = Output.find(Path);
    if (Named != std::string::npos) Output.replace(Named, Path.size(), "FILE");
    for (const std::string &Line : Case.Lines) EXPECT_NE(Output.find(Line), std::string::npos) << Output;
  }
}

// Builds 32 bytes of fixed fields with the name behind them at offset 32. Reserved1 must be 8
// bytes long, or the later fields shift. Size is the final length: the default of 160 leaves 128
// bytes, or 64 characters, for the name.
std::string Record(const std::string &Reserved1, const std::u16string &Name, size_t Size = 160) {
  std::string Bytes = Reserved1 + std::string(4, '\0') + Uint32Bytes(0xB0) + std::string(16, '\0');
  for (char16_t Character : Name) {
    // The low byte goes first, so the name is little-endian UTF-16: 'A' becomes 41 00.
    Bytes += static_cast<char>(Character & 0xFF);
    Bytes += static_cast<char>(Character >> 8);
  }
  // Resizing pads a short name with zeros, which also supply its NUL, and cuts a record longer
  // than Size. With Size 40 only 8 name bytes remain, so "\A.cap" becomes "\A.c" without a NUL.
  Bytes.resize(Size, '\0');
  return Bytes;
}

TEST(CapsuleFileTool, DecodesHandOffRecords) {
  const std::string Zero(8, '\0');
  // The sizes pick the edge cases: 34 bytes leave exactly one zero character after the fixed
  // fields, 64 letters fill the 128 name bytes and leave no room for a NUL, and 10 bytes end
  // before ImageSize, which starts at offset 12.
  const std::vector<FileCase> Cases = {
      {__LINE__, Record(Zero, u"\\BIOS_094501.cap"), 0,
       {"record: FILE, 160 bytes\nReserved1: 0x0000000000000000\nReserved2: 0x00000000\nImageSize: 0x000000B0\n"
        "Reserved3: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\nFileName: \"\\BIOS_094501.cap\"\n"
        "driver: ReadHandOffRecord reads the file name \"\\BIOS_094501.cap\"\n"}},
      // The name's NUL is all the driver needs of the name field.
      {__LINE__, Record(Zero, u"", 34), 0, {"FileName: \"\"\n", "reads the file name \"\"\n"}},
      {__LINE__, Record(Zero, u"\\A.cap", 170), 0, {"after the record: 10 bytes, ignored\n", "reads the file name"}},
      {__LINE__, Record(std::string("\x01") + std::string(7, '\0'), u"\\A.cap"), 1,
       {"Reserved1: 0x0000000000000001\n", "refuses the record: Unsupported\nreason: Reserved1 is not zero\n"}},
      {__LINE__, Record(Zero, std::u16string(64, u'A')), 1,
       {"(no NUL)", "reason: the name has no NUL within the name field"}},
      {__LINE__, Record(Zero, u"\\A.cap", 40), 1, {"FileName: \"\\A.c\" (no NUL)\n", "refuses the record"}},
      {__LINE__, Record(Zero, u"", 10), 1,
       {"ImageSize: (missing)\nReserved3: (missing)\nFileName: (missing)\n",
        "reason: the record has 10 bytes, too few to reach the name\n"}},
  };
  ScratchFolder Scratch;
  for (const FileCase &Case : Cases) {
    SCOPED_TRACE(Case.Line);
    std::string Path = Scratch.Write("FILE", Case.Bytes);
    ToolRun Run = RunTool(CAPSULE_FILE_TOOL, {"--record", Path});
    EXPECT_EQ(Run.ExitStatus, Case.ExitStatus);
    EXPECT_EQ(Run.Errors, "");
    std::string Output = Run.Output;
    size_t Named = Output.find(Path);
    if (Named != std::string::npos) Output.replace(Named, Path.size(), "FILE");
    for (const std::string &Line : Case.Lines) EXPECT_NE(Output.find(Line), std::string::npos) << Output;
  }
}

TEST(CapsuleFileTool, RefusesBadUsage) {
  ToolRun Help = RunTool(CAPSULE_FILE_TOOL, {"--help"});
  EXPECT_EQ(Help.ExitStatus, 0);
  EXPECT_NE(Help.Output.find("Usage: capsule-file FILE"), std::string::npos);
  struct UsageCase {
    int Line;
    std::vector<std::string> Arguments;
    std::string Message;
  };
  // An unreadable file shares status 2 with the usage errors, which keeps it apart from the 1 of a
  // file that was read and found corrupt.
  for (const UsageCase &Case : std::vector<UsageCase>{
           {__LINE__, {}, "expected FILE or --record FILE"},
           {__LINE__, {"--record"}, "expected FILE or --record FILE"},
           {__LINE__, {"a", "b"}, "expected FILE or --record FILE"},
           {__LINE__, {"--bogus"}, "expected FILE or --record FILE"},
           {__LINE__, {"/nonexistent/capsule.cap"}, "cannot read /nonexistent/capsule.cap"},
       }) {
    SCOPED_TRACE(Case.Line);
    ToolRun Run = RunTool(CAPSULE_FILE_TOOL, Case.Arguments);
    EXPECT_EQ(Run.ExitStatus, 2);
    EXPECT_NE(Run.Errors.find(Case.Message), std::string::npos) << Run.Errors;
  }
}

}  // namespace

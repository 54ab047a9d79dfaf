// SPDX-License-Identifier: BSD-2-Clause
// The capsule-file tool through its command line: capsule file listings and
// hand-off records, sound and corrupt, with the driver's own verdict.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/tools/capsule_bytes.h"
#include "tests/tools/tool_runner.h"
#include "tools/capsule_file/capsule_file_command.h"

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
  const std::vector<FileCase> Cases = {
      {__LINE__, Single, 0,
       {"file: FILE, 64 bytes\nlayout: single capsule\n"
        "capsule 1: offset 0x0, size 0x40, GUID 11111111-1111-1111-1111-111111111111\n"
        "driver: LoadCapsules lists 1 capsule\nlayout: sound\n"}},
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
    EXPECT_EQ(Run.Errors, "");
    std::string Output = Run.Output;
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
  EXPECT_NE(Help.Output.find("Usage: capsule-file [--json] FILE"), std::string::npos);
  struct UsageCase {
    int Line;
    std::vector<std::string> Arguments;
    std::string Message;
  };
  for (const UsageCase &Case : std::vector<UsageCase>{
           {__LINE__, {}, "expected FILE or --record FILE"},
           {__LINE__, {"--record"}, "expected FILE or --record FILE"},
           {__LINE__, {"a", "b"}, "expected FILE or --record FILE"},
           {__LINE__, {"--bogus"}, "unknown option --bogus"},
           {__LINE__, {"--json"}, "expected FILE or --record FILE"},
       }) {
    SCOPED_TRACE(Case.Line);
    ToolRun Run = RunTool(CAPSULE_FILE_TOOL, Case.Arguments);
    EXPECT_EQ(Run.ExitStatus, 2);
    EXPECT_NE(Run.Errors.find(Case.Message), std::string::npos) << Run.Errors;
  }
}

// What cannot be read is refused with the system's reason or what the file
// is, and exit status 3; a FIFO without a writer is refused at once.
TEST(CapsuleFileTool, RefusesWhatItCannotReadWithTheReason) {
  ScratchFolder Scratch;
  std::filesystem::create_directories(Scratch.File("folder"));
  ASSERT_EQ(mkfifo(Scratch.File("fifo").c_str(), 0600), 0);
  struct Case {
    int Line;
    std::vector<std::string> Arguments;
    std::string Errors;
  };
  const Case Cases[] = {
      {__LINE__, {"/nonexistent/capsule.cap"}, "opening /nonexistent/capsule.cap: No such file or directory"},
      {__LINE__, {Scratch.File("folder")}, Scratch.File("folder") + " is a folder, not a regular file"},
      {__LINE__, {"--record", Scratch.File("folder")}, Scratch.File("folder") + " is a folder, not a regular file"},
      {__LINE__, {Scratch.File("fifo")}, Scratch.File("fifo") + " is a FIFO, not a regular file"},
      {__LINE__, {"/dev/null"}, "/dev/null is a character device, not a regular file"},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    ToolRun Run = RunTool(CAPSULE_FILE_TOOL, Test.Arguments);
    EXPECT_EQ(Run.ExitStatus, 3);
    EXPECT_EQ(Run.Output, "");
    EXPECT_EQ(Run.Errors, "capsule-file: " + Test.Errors + "\n");
  }
}

// A running Linux shows the record in efivarfs as its attributes and then
// its 160 bytes: taken so by the file's name or its length.
TEST(CapsuleFileTool, ReadsTheRecordAsEfivarfsShowsIt) {
  const std::string Sound = Record(std::string(8, '\0'), u"\\BIOS_094501.cap");
  const std::string Attributes = Uint32Bytes(7);
  const std::string EfivarfsName = "CapsuleUpdateDataHDD-711c703f-c285-4b10-a3b0-36ecbd3c8be2";
  struct Case {
    int Line;
    std::string Name;
    std::string Bytes;
    int ExitStatus;
    std::vector<std::string> Lines;  // each must appear
  };
  const std::vector<Case> Cases = {
      {__LINE__, EfivarfsName, Attributes + Sound, 0,
       {"record: FILE, 164 bytes, an efivarfs file: 4 bytes of attributes, then 160 of the record\n"
        "attributes: 0x00000007 (non-volatile, boot service access, runtime access)\nReserved1: 0x0000000000000000\n",
        "reads the file name \"\\BIOS_094501.cap\""}},
      // By length alone, whatever the name.
      {__LINE__, "record.bin", Uint32Bytes(0x47) + Sound, 0,
       {"attributes: 0x00000047 (non-volatile, boot service access, runtime access, append write)\n",
        "reads the file name"}},
      // By name, whatever the length: a record cut short after its attributes.
      {__LINE__, EfivarfsName, Attributes + Sound.substr(0, 40), 1,
       {"40 of the record\n", "FileName: \"\\BIO\" (no NUL)\n", "refuses the record"}},
      {__LINE__, "Other-0B7646A4-6B44-4332-8588-C8998117F2EF", Uint32Bytes(0x100) + Sound, 0,
       {"attributes: 0x00000100 (0x00000100)\n", "reads the file name"}},
      {__LINE__, EfivarfsName, std::string("\x07\x00", 2), 1,
       {"record: FILE, 2 bytes, an efivarfs file\n", "refused: the efivarfs file holds 2 bytes, fewer than its 4 bytes "
                                                  "of attributes\n"}},
      // The bare record, as before: no attributes.
      {__LINE__, "record.bin", Sound, 0, {"record: FILE, 160 bytes\nReserved1: 0x0000000000000000\n"}},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    ScratchFolder Scratch;
    std::string Path = Scratch.Write(Test.Name, Test.Bytes);
    ToolRun Run = RunTool(CAPSULE_FILE_TOOL, {"--record", Path});
    EXPECT_EQ(Run.ExitStatus, Test.ExitStatus);
    EXPECT_EQ(Run.Errors, "");
    std::string Output = Run.Output;
    Output.replace(Output.find(Path), Path.size(), "FILE");
    for (const std::string &Line : Test.Lines) EXPECT_NE(Output.find(Line), std::string::npos) << Output;
    bool Efivarfs = Test.Bytes.size() != Sound.size();
    EXPECT_EQ(Output.find("an efivarfs file") != std::string::npos, Efivarfs) << Output;
  }
}

TEST(CapsuleFileTool, PrintsJsonForScripts) {
  ScratchFolder Scratch;
  std::string Combined =
      Scratch.Write("combined.cap", CombinedHeader(2) + Capsule(0x40, '\x11') + Capsule(0x60, '\x22'));
  std::string Cut = Scratch.Write("cut.cap", CombinedHeader(3) + Capsule(0x40, '\x11'));
  std::string Efivarfs = Scratch.Write("CapsuleUpdateDataHDD-711c703f-c285-4b10-a3b0-36ecbd3c8be2",
                                       Uint32Bytes(7) + Record(std::string(8, '\0'), u"\\A.cap"));
  std::string Refused = Scratch.Write("refused.bin", Record(std::string("\x01") + std::string(7, '\0'), u"\\A.cap"));
  struct Case {
    int Line;
    std::vector<std::string> Arguments;
    int ExitStatus;
    std::string Json;
  };
  const Case Cases[] = {
      {__LINE__, {"--json", Combined}, 0,
       "{\"file\":\"" + Combined + "\",\"size\":176,\"layout\":\"combined\",\"version\":1,\"declared_count\":2,"
       "\"capsules\":[{\"offset\":16,\"size\":64,\"guid\":\"11111111-1111-1111-1111-111111111111\"},"
       "{\"offset\":80,\"size\":96,\"guid\":\"22222222-2222-2222-2222-222222222222\"}],\"fault\":null,"
       "\"driver_status\":\"Success\",\"driver_count\":2,\"trailing_bytes\":0,\"sound\":true}\n"},
      {__LINE__, {Cut, "--json"}, 1,
       "{\"file\":\"" + Cut + "\",\"size\":80,\"layout\":\"combined\",\"version\":1,\"declared_count\":3,"
       "\"capsules\":[{\"offset\":16,\"size\":64,\"guid\":\"11111111-1111-1111-1111-111111111111\"}],"
       "\"fault\":\"capsule 2 at offset 0x50: its header reaches past the end of the file\","
       "\"driver_status\":\"Volume Corrupt\",\"driver_count\":null,\"trailing_bytes\":null,\"sound\":false}\n"},
      {__LINE__, {"--json", "--record", Efivarfs}, 0,
       "{\"record\":\"" + Efivarfs + "\",\"size\":164,\"efivarfs\":true,\"attributes\":7,\"fields\":{"
       "\"Reserved1\":\"0x0000000000000000\",\"Reserved2\":\"0x00000000\",\"ImageSize\":\"0x000000B0\","
       "\"Reserved3\":\"00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\",\"FileName\":\"\\\\A.cap\"},"
       "\"name_terminated\":true,\"accepted\":true,\"driver_status\":\"Success\",\"file_name\":\"\\\\A.cap\","
       "\"reason\":null}\n"},
      {__LINE__, {"--record", "--json", Refused}, 1,
       "{\"record\":\"" + Refused + "\",\"size\":160,\"efivarfs\":false,\"attributes\":null,\"fields\":{"
       "\"Reserved1\":\"0x0000000000000001\",\"Reserved2\":\"0x00000000\",\"ImageSize\":\"0x000000B0\","
       "\"Reserved3\":\"00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\",\"FileName\":\"\\\\A.cap\"},"
       "\"name_terminated\":true,\"accepted\":false,\"driver_status\":\"Unsupported\",\"file_name\":null,"
       "\"reason\":\"Reserved1 is not zero\"}\n"},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    ToolRun Run = RunTool(CAPSULE_FILE_TOOL, Test.Arguments);
    EXPECT_EQ(Run.ExitStatus, Test.ExitStatus);
    EXPECT_EQ(Run.Errors, "");
    EXPECT_EQ(Run.Output, Test.Json);
  }
}

// The bytes this process has read through read(2) and pread(2) so far.
uint64_t BytesRead() {
  std::ifstream Io("/proc/self/io");
  for (std::string Key; Io >> Key;) {
    uint64_t Value = 0;
    Io >> Value;
    if (Key == "rchar:") return Value;
  }
  return 0;
}

// Listing a 3 GiB capsule file reads its header, not the 3 GiB (the file is
// sparse, so it takes no room on the disk).
TEST(CapsuleFileTool, AListingReadsTheHeadersNotTheCapsules) {
  ScratchFolder Scratch;
  const uint64_t Size = 3ull << 30;
  std::string Path = Scratch.Write("large.cap", Capsule(0x40, '\x11', static_cast<uint32_t>(Size)));
  std::filesystem::resize_file(Path, Size);
  std::ostringstream Out, Err;
  uint64_t Before = BytesRead();
  EXPECT_EQ(RunCapsuleFile({Path}, Out, Err), 0) << Err.str();
  uint64_t Read = BytesRead() - Before;
  EXPECT_LE(Read, 4096u);
  EXPECT_NE(Out.str().find("capsule 1: offset 0x0, size 0xC0000000, GUID 11111111-"), std::string::npos) << Out.str();
  EXPECT_NE(Out.str().find("layout: sound\n"), std::string::npos) << Out.str();
}

}  // namespace

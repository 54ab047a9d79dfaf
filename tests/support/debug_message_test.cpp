// SPDX-License-Identifier: BSD-2-Clause
// The debug output on a firmware console: what a message prints, and nothing
// without a console.
#include <gtest/gtest.h>

#include "support/debug_message.h"
#include "tests/support/recording_console.h"

namespace {

class DebugMessageTest : public ::testing::Test {
 protected:
  void TearDown() override { SetDebugConsole(nullptr); }
  RecordingConsole Console;
};

TEST_F(DebugMessageTest, GoesToTheConsoleWithEachLineEndedByCrLf) {
  struct Case {
    int Line;
    const char *Format;
    UINT64 First, Second;
    std::u16string Printed;
  };
  const Case Cases[] = {
      {__LINE__, DumpMessageFormat, 0x1234, 0x30, u"Dump Address = 0x1234  Size = 0x30\r\n"},
      {__LINE__, "one\ntwo\n", 0, 0, u"one\r\ntwo\r\n"},
      {__LINE__, "no line end", 0, 0, u"no line end"},
      {__LINE__, "", 0, 0, u""},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    Console.Written.clear();
    SetDebugConsole(&Console.Protocol);
    EmitDebugMessage(DebugLevelError, reinterpret_cast<const CHAR8 *>(Test.Format), Test.First, Test.Second);
    EXPECT_EQ(Console.Written, Test.Printed);
  }
}

TEST_F(DebugMessageTest, AMessageLongerThanALineIsCutOff) {
  SetDebugConsole(&Console.Protocol);
  std::string Long(DebugMessageLength + 40, 'x');
  Long += "\n";
  EmitDebugMessage(DebugLevelError, reinterpret_cast<const CHAR8 *>(Long.c_str()));
  EXPECT_EQ(Console.Written, std::u16string(DebugMessageLength, u'x'));
}

TEST_F(DebugMessageTest, WithoutAConsoleNothingIsPrinted) {
  SetDebugConsole(&Console.Protocol);
  SetDebugConsole(nullptr);
  EmitDebugMessage(DebugLevelError, DumpMessageFormat, 1, 2);
  EXPECT_EQ(Console.Written, u"");
}

}  // namespace

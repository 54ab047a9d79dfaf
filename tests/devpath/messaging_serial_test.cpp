// SPDX-License-Identifier: BSD-2-Clause
#include "devpath/node_parsing.h"

#include <algorithm>
#include <string>

#include "tests/devpath/device_path_test_support.h"

namespace {

using SerialNodeTest = DevicePathTest;

TEST_F(SerialNodeTest, VendorMessagingNodes) {
  ExpectPaths({
      {__LINE__, u"VenMsg(12345678-9ABC-DEF0-1122-334455667788,0102A0)",
       {
           0x03, 0x0A, 0x17, 0x00,                          // messaging, vendor, length 23
           0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,  // GUID, first three fields little-endian
           0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,  // GUID, last eight bytes in text order
           0x01, 0x02, 0xA0,                                // data in text order
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      // No data: the node is the GUID alone.
      {__LINE__, u"VenMsg(12345678-9abc-def0-1122-334455667788)",
       {
           0x03, 0x0A, 0x14, 0x00,                          // messaging, vendor, length 20
           0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,  // GUID, lower-case digits read alike
           0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,  // GUID
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      // An odd digit count counts the lone digit as a byte and leaves the data zero.
      {__LINE__, u"VenMsg(12345678-9ABC-DEF0-1122-334455667788,123)",
       {
           0x03, 0x0A, 0x16, 0x00,                          // messaging, vendor, length 22
           0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,  // GUID
           0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,  // GUID
           0x00, 0x00,                                      // data refused, zero
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      // A malformed GUID stays zero; the data is still read.
      {__LINE__, u"VenMsg(12345678-9ABC-DEF0-1122-33445566778,01)",
       {
           0x03, 0x0A, 0x15, 0x00,                          // messaging, vendor, length 21
           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // GUID refused, zero
           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // GUID
           0x01,                                            // data
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      {__LINE__, u"VenPcAnsi()",
       {
           0x03, 0x0A, 0x14, 0x00,                          // messaging, vendor, length 20
           0x53, 0x47, 0xC1, 0xE0, 0xBE, 0xF9, 0xD2, 0x11,  // E0C14753-F9BE-11D2
           0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D,  // 9A0C-0090273FC14D
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      // Parameters of the fixed vendor nodes are ignored, numbers and words alike.
      {__LINE__, u"VenVt100(1)",
       {
           0x03, 0x0A, 0x14, 0x00,                          // messaging, vendor, length 20
           0x65, 0x60, 0xA6, 0xDF, 0x19, 0xB4, 0xD3, 0x11,  // DFA66065-B419-11D3
           0x9A, 0x2D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D,  // 9A2D-0090273FC14D
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      {__LINE__, u"VenVt100Plus(DEFAULT,,x)",
       {
           0x03, 0x0A, 0x14, 0x00,                          // messaging, vendor, length 20
           0x0B, 0xC7, 0xAE, 0x7B, 0xE0, 0x57, 0x76, 0x4C,  // 7BAEC70B-57E0-4C76
           0x8E, 0x87, 0x2F, 0x9E, 0x28, 0x08, 0x83, 0x43,  // 8E87-2F9E28088343
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      {__LINE__, u"VenUtf8()",
       {
           0x03, 0x0A, 0x14, 0x00,                          // messaging, vendor, length 20
           0xD6, 0xA0, 0x15, 0xAD, 0xEC, 0x8B, 0xCF, 0x4A,  // AD15A0D6-8BEC-4ACF
           0xA0, 0x73, 0xD0, 0x1D, 0xE7, 0x7E, 0x2D, 0x88,  // A073-D01DE77E2D88
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      {__LINE__, u"DebugPort( )",
       {
           0x03, 0x0A, 0x14, 0x00,                          // messaging, vendor, length 20
           0xD2, 0xE8, 0xA4, 0xEB, 0x58, 0x38, 0xEC, 0x41,  // EBA4E8D2-3858-41EC
           0xA2, 0x81, 0x26, 0x47, 0xBA, 0x96, 0x60, 0xD0,  // A281-2647BA9660D0
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
  });
}

TEST_F(SerialNodeTest, FixedVendorNodesIgnoreTheirParameters) {
  const CHAR16 *Texts[] = {u"VenVt100()", u"VenVt100(1)", u"VenVt100(a,b,c)", u"VenVt100(0x)"};
  const Bytes Expected = ConvertedPath(Texts[0]);
  ASSERT_EQ(Expected.size(), 24u);
  for (const CHAR16 *Text : Texts) EXPECT_EQ(HexText(ConvertedPath(Text)), HexText(Expected));
}

TEST_F(SerialNodeTest, UartFlowControlNodes) {
  ExpectPaths({
      {__LINE__, u"UartFlowCtrl(XonXoff)",
       {
           0x03, 0x0A, 0x18, 0x00,                          // messaging, vendor, length 24
           0x9D, 0x9A, 0x49, 0x37, 0x2F, 0x54, 0x89, 0x4C,  // 37499A9D-542F-4C89
           0xA0, 0x26, 0x35, 0xDA, 0x14, 0x20, 0x94, 0xE4,  // A026-35DA142094E4
           0x02, 0x00, 0x00, 0x00,                          // flow control map: XON/XOFF
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      {__LINE__, u"UartFlowCtrl(Hardware,XonXoff)",
       {
           0x03, 0x0A, 0x18, 0x00,                          // messaging, vendor, length 24
           0x9D, 0x9A, 0x49, 0x37, 0x2F, 0x54, 0x89, 0x4C,  // flow control GUID
           0xA0, 0x26, 0x35, 0xDA, 0x14, 0x20, 0x94, 0xE4,  // flow control GUID
           0x01, 0x00, 0x00, 0x00,                          // hardware; the second parameter is ignored
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      // A number is no word: the map stays 0.
      {__LINE__, u"UartFlowCtrl(2)",
       {
           0x03, 0x0A, 0x18, 0x00,                          // messaging, vendor, length 24
           0x9D, 0x9A, 0x49, 0x37, 0x2F, 0x54, 0x89, 0x4C,  // flow control GUID
           0xA0, 0x26, 0x35, 0xDA, 0x14, 0x20, 0x94, 0xE4,  // flow control GUID
           0x00, 0x00, 0x00, 0x00,                          // no flow control
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
  });
}

TEST_F(SerialNodeTest, FlowControlWordsMatchWholeAndWithLetterCase) {
  struct Case {
    int Line;
    const CHAR16 *Text;
    UINT32 Map;
  };
  const Case Cases[] = {
      {__LINE__, u"UartFlowCtrl(XonXoff)", 2},   {__LINE__, u"UartFlowCtrl(Hardware)", 1},
      {__LINE__, u"UartFlowCtrl()", 0},          {__LINE__, u"UartFlowCtrl(xonxoff)", 0},
      {__LINE__, u"UartFlowCtrl(HARDWARE)", 0},  {__LINE__, u"UartFlowCtrl( XonXoff)", 0},
      {__LINE__, u"UartFlowCtrl(XonXoff )", 0},  {__LINE__, u"UartFlowCtrl(Xon)", 0},
      {__LINE__, u"UartFlowCtrl(HardwareX)", 0}, {__LINE__, u"UartFlowCtrl(1)", 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    const Bytes Path = ConvertedPath(C.Text);
    ASSERT_EQ(Path.size(), 28u);
    EXPECT_EQ(ReadLittleEndian(Path, 20, 4), C.Map);
  }
}

TEST_F(SerialNodeTest, UartNodes) {
  ExpectPaths({
      {__LINE__, u"Uart(DEFAULT,DEFAULT,D,D)",
       {
           0x03, 0x0E, 0x13, 0x00,                          // messaging, UART, length 19
           0x00, 0x00, 0x00, 0x00,                          // reserved
           0x00, 0xC2, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,  // baud rate 115200
           0x08,                                            // data bits 8
           0x00,                                            // parity default
           0x00,                                            // stop bits default
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      {__LINE__, u"Uart(0x1C200,8,N,1.5)",
       {
           0x03, 0x0E, 0x13, 0x00,                          // messaging, UART, length 19
           0x00, 0x00, 0x00, 0x00,                          // reserved
           0x00, 0xC2, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,  // baud rate 0x1C200
           0x08,                                            // data bits 8
           0x01,                                            // parity none
           0x02,                                            // stop bits 1.5
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      // The full 64 bits of the baud rate; data bits keep their low 8 bits.
      {__LINE__, u"Uart(0x123456789ABCDEF0,0x1FF,O,2)",
       {
           0x03, 0x0E, 0x13, 0x00,                          // messaging, UART, length 19
           0x00, 0x00, 0x00, 0x00,                          // reserved
           0xF0, 0xDE, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12,  // baud rate, 64 bits
           0xFF,                                            // data bits 0x1FF cut to 8 bits
           0x03,                                            // parity odd
           0x03,                                            // stop bits 2
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      // Empty texts are no words: neither default applies.
      {__LINE__, u"Uart(,,,)",
       {
           0x03, 0x0E, 0x13, 0x00,                          // messaging, UART, length 19
           0x00, 0x00, 0x00, 0x00,                          // reserved
           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // baud rate 0
           0x00,                                            // data bits 0
           0x00,                                            // parity 0
           0x00,                                            // stop bits 0
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
  });
}

TEST_F(SerialNodeTest, UartWordsAndNumbers) {
  struct Case {
    int Line;
    const CHAR16 *Text;
    UINT64 BaudRate;
    UINT8 DataBits;
    UINT8 Parity;
    UINT8 StopBits;
  };
  const Case Cases[] = {
      {__LINE__, u"Uart(300,7,E,1)", 300, 7, 2, 1},
      {__LINE__, u"Uart()", 0, 0, 0, 0},
      {__LINE__, u"Uart(9600)", 9600, 0, 0, 0},
      // Words go with letter case and must match whole.
      {__LINE__, u"Uart(default,Default,e,d)", 0, 0, 0, 0},
      {__LINE__, u"Uart(DEFAULT ,DEFAULTS,N,D )", 0, 0, 1, 0},
      {__LINE__, u"Uart( DEFAULT,8,N,1)", 0, 8, 1, 1},
      // Parity goes by the first upper-case letter alone.
      {__LINE__, u"Uart(1,8,Even,1)", 1, 8, 2, 1},
      {__LINE__, u"Uart(1,8,Eleven,1)", 1, 8, 2, 1},
      {__LINE__, u"Uart(1,8,M,1)", 1, 8, 4, 1},
      {__LINE__, u"Uart(1,8,Space,1)", 1, 8, 5, 1},
      {__LINE__, u"Uart(1,8,Default,1)", 1, 8, 0, 1},
      {__LINE__, u"Uart(1,8,n,1)", 1, 8, 0, 1},
      // Any other parity text is a number.
      {__LINE__, u"Uart(1,8,3,1)", 1, 8, 3, 1},
      {__LINE__, u"Uart(1,8,0x105,1)", 1, 8, 5, 1},
      {__LINE__, u"Uart(1,8, E,1)", 1, 8, 0, 1},
      // Stop bits: the four words, else a number.
      {__LINE__, u"Uart(1,8,N,2)", 1, 8, 1, 3},
      {__LINE__, u"Uart(1,8,N,3)", 1, 8, 1, 3},
      {__LINE__, u"Uart(1,8,N,1.0)", 1, 8, 1, 1},
      {__LINE__, u"Uart(1,8,N,1.50)", 1, 8, 1, 1},
      {__LINE__, u"Uart(1,8,N,0x102)", 1, 8, 1, 2},
      {__LINE__, u"Uart(1,8,N,d)", 1, 8, 1, 0},
      // Numbers: blanks and zeros in front, digits up to the first non-digit.
      {__LINE__, u"Uart( 0x1c200,010,N,1)", 115200, 10, 1, 1},
      {__LINE__, u"Uart(12abc,7x,N,1)", 12, 7, 1, 1},
      {__LINE__, u"Uart(18446744073709551616,263,N,1)", 0xFFFFFFFFFFFFFFFFULL, 7, 1, 1},
      {__LINE__, u"Uart(18446744073709551615,8,N,1)", 0xFFFFFFFFFFFFFFFFULL, 8, 1, 1},
      // Parameters after the fourth are ignored.
      {__LINE__, u"Uart(300,7,E,1,9,9)", 300, 7, 2, 1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    const Bytes Path = ConvertedPath(C.Text);
    ASSERT_EQ(Path.size(), 23u);
    EXPECT_EQ(ReadLittleEndian(Path, 4, 4), 0u);
    EXPECT_EQ(ReadLittleEndian(Path, 8, 8), C.BaudRate);
    EXPECT_EQ(Path[16], C.DataBits);
    EXPECT_EQ(Path[17], C.Parity);
    EXPECT_EQ(Path[18], C.StopBits);
  }
}

TEST_F(SerialNodeTest, ParsersReadNoFurtherThanTheirText) {
  ExpectParsedNodes(MESSAGING_DEVICE_PATH, {
      {__LINE__, u"Uart", u"", 19},
      {__LINE__, u"Uart", u"D", 19},
      {__LINE__, u"Uart", u"1,8,E", 19},
      {__LINE__, u"Uart", u"1,8,N,1.", 19},
      {__LINE__, u"UartFlowCtrl", u"", 24},
      {__LINE__, u"UartFlowCtrl", u"XonXof", 24},
      {__LINE__, u"VenMsg", u"", 20},
      {__LINE__, u"VenMsg", u"12345678-9ABC-DEF0-1122-33445566", 20},
      {__LINE__, u"VenMsg", u"12345678-9ABC-DEF0-1122-334455667788,1", 21},
      {__LINE__, u"DebugPort", u"", 20},
  });
}

// 65515 data bytes make a node of exactly 65535 bytes; one digit more counts
// as a byte more.
TEST_F(SerialNodeTest, VendorDataUpToTheLongestNode) {
  const std::u16string Guid = u"12345678-9ABC-DEF0-1122-334455667788";
  ExpectLengthBoundaries({
      {__LINE__, [&Guid](size_t Digits) { return u"VenMsg(" + Guid + u"," + std::u16string(Digits, u'A') + u")"; },
       2 * 65515, 65535, [](const Bytes &Node) {
         EXPECT_TRUE(std::all_of(Node.begin() + 20, Node.end(), [](UINT8 Byte) { return Byte == 0xAA; }));
       }},
  });
}

TEST_F(SerialNodeTest, SerialConsolePaths) {
  ExpectPaths({
      {__LINE__, u"PciRoot(0)/Pci(0x1F,0)/Serial(0)/Uart(115200,8,N,1)/VenPcAnsi()",
       {
           0x02, 0x01, 0x0C, 0x00,                          // ACPI, ACPI, length 12
           0xD0, 0x41, 0x03, 0x0A,                          // HID PNP0A03
           0x00, 0x00, 0x00, 0x00,                          // UID 0
           0x01, 0x01, 0x06, 0x00,                          // hardware, PCI, length 6
           0x00,                                            // function 0
           0x1F,                                            // device 0x1F
           0x02, 0x01, 0x0C, 0x00,                          // ACPI, ACPI, length 12
           0xD0, 0x41, 0x01, 0x05,                          // HID PNP0501
           0x00, 0x00, 0x00, 0x00,                          // UID 0
           0x03, 0x0E, 0x13, 0x00,                          // messaging, UART, length 19
           0x00, 0x00, 0x00, 0x00,                          // reserved
           0x00, 0xC2, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,  // baud rate 115200
           0x08,                                            // data bits 8
           0x01,                                            // parity none
           0x01,                                            // stop bits 1
           0x03, 0x0A, 0x14, 0x00,                          // messaging, vendor, length 20
           0x53, 0x47, 0xC1, 0xE0, 0xBE, 0xF9, 0xD2, 0x11,  // PC-ANSI GUID
           0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D,  // PC-ANSI GUID
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      // Two consoles as two instances; the flow control node sits between UART and terminal.
      {__LINE__, u"Uart(DEFAULT,DEFAULT,D,D)/UartFlowCtrl(Hardware)/VenUtf8(),DebugPort()",
       {
           0x03, 0x0E, 0x13, 0x00,                          // messaging, UART, length 19
           0x00, 0x00, 0x00, 0x00,                          // reserved
           0x00, 0xC2, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,  // baud rate 115200
           0x08,                                            // data bits 8
           0x00,                                            // parity default
           0x00,                                            // stop bits default
           0x03, 0x0A, 0x18, 0x00,                          // messaging, vendor, length 24
           0x9D, 0x9A, 0x49, 0x37, 0x2F, 0x54, 0x89, 0x4C,  // flow control GUID
           0xA0, 0x26, 0x35, 0xDA, 0x14, 0x20, 0x94, 0xE4,  // flow control GUID
           0x01, 0x00, 0x00, 0x00,                          // hardware flow control
           0x03, 0x0A, 0x14, 0x00,                          // messaging, vendor, length 20
           0xD6, 0xA0, 0x15, 0xAD, 0xEC, 0x8B, 0xCF, 0x4A,  // VT-UTF8 GUID
           0xA0, 0x73, 0xD0, 0x1D, 0xE7, 0x7E, 0x2D, 0x88,  // VT-UTF8 GUID
           0x7F, 0x01, 0x04, 0x00,                          // end of instance
           0x03, 0x0A, 0x14, 0x00,                          // messaging, vendor, length 20
           0xD2, 0xE8, 0xA4, 0xEB, 0x58, 0x38, 0xEC, 0x41,  // debug port GUID
           0xA2, 0x81, 0x26, 0x47, 0xBA, 0x96, 0x60, 0xD0,  // debug port GUID
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
      // A keyword in other letter case is a file name.
      {__LINE__, u"uart()",
       {
           0x04, 0x04, 0x12, 0x00,                          // media, file path, length 18
           'u', 0, 'a', 0, 'r', 0, 't', 0, '(', 0, ')', 0,  // the text unchanged
           0x00, 0x00,                                      // NUL
           0x7F, 0xFF, 0x04, 0x00,                          // end of path
       }},
  });
}

TEST_F(SerialNodeTest, AllocationFailureAnywhereGivesNullAndLeaksNothing) {
  const CHAR16 *Text =
      u"PciRoot(0)/Pci(0x1F,0)/Uart(115200,8,N,1)/UartFlowCtrl(XonXoff)/VenVt100Plus(),"
      u"VenMsg(12345678-9ABC-DEF0-1122-334455667788,0102)/VenPcAnsi()/VenVt100()/VenUtf8()/DebugPort()";
  ExpectAllocationFailuresGiveNull(Text, 11);
}

}  // namespace

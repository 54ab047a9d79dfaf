// SPDX-License-Identifier: BSD-2-Clause
#include "devpath/node_keyword_table.h"

#include <set>
#include <string>

#include "tests/devpath/device_path_test_support.h"

namespace {

using NodeKeywordTableTest = DevicePathTest;

TEST_F(NodeKeywordTableTest, HoldsEightySixDistinctKeywordsWithParsers) {
  ASSERT_EQ(NodeKeywordCount, 86u);
  std::set<std::u16string> Seen;
  for (UINTN Row = 0; Row < NodeKeywordCount; ++Row) {
    SCOPED_TRACE(Row);
    ASSERT_NE(NodeKeywordTable[Row].Keyword, nullptr);
    EXPECT_NE(NodeKeywordTable[Row].Parser, nullptr);
    std::u16string Keyword(NodeKeywordTable[Row].Keyword);
    EXPECT_FALSE(Keyword.empty());
    EXPECT_EQ(Keyword.find(u'('), std::u16string::npos);
    EXPECT_TRUE(Seen.insert(Keyword).second) << "keyword twice";
  }
}

// The node each of the 86 keywords builds from a sample parameter text. A
// fixed length is the node's in every case; for the other nodes it is the
// sample's.
struct KeywordNode {
  const char16_t *Keyword;
  const char16_t *Parameters;
  UINT8 Type;
  UINT8 SubType;
  UINT16 Length;
};

constexpr KeywordNode KeywordNodes[] = {
    {u"Path", u"3,7,00", 3, 7, 5},     // generic
    {u"HardwarePath", u"9", 1, 9, 4},  // generic
    {u"Pci", u"", 1, 1, 6},
    {u"PcCard", u"", 1, 2, 5},
    {u"MemoryMapped", u"", 1, 3, 24},
    {u"VenHw", u"", 1, 4, 20},  // 20 + data bytes
    {u"Ctrl", u"", 1, 5, 8},
    {u"BMC", u"", 1, 6, 13},
    {u"AcpiPath", u"9", 2, 9, 4},  // generic
    {u"Acpi", u"", 2, 1, 12},
    {u"PciRoot", u"", 2, 1, 12},
    {u"PcieRoot", u"", 2, 1, 12},
    {u"Floppy", u"", 2, 1, 12},
    {u"Keyboard", u"", 2, 1, 12},
    {u"Serial", u"", 2, 1, 12},
    {u"ParallelPort", u"", 2, 1, 12},
    {u"AcpiEx", u"", 2, 2, 19},     // 19 + string lengths
    {u"AcpiExp", u"", 2, 2, 19},    // 19 + UID string length
    {u"AcpiAdr", u"", 2, 3, 8},     // 4 + 4 per value
    {u"Msg", u"5,0A0B", 3, 0x05, 6},  // generic
    {u"Ata", u"", 3, 0x01, 8},
    {u"Scsi", u"", 3, 0x02, 8},
    {u"Fibre", u"", 3, 0x03, 24},
    {u"FibreEx", u"", 3, 0x15, 24},
    {u"I1394", u"", 3, 0x04, 16},
    {u"USB", u"", 3, 0x05, 6},
    {u"I2O", u"", 3, 0x06, 8},
    {u"Infiniband", u"", 3, 0x09, 48},
    {u"VenMsg", u"", 3, 0x0A, 20},  // 20 + data bytes
    {u"VenPcAnsi", u"", 3, 0x0A, 20},
    {u"VenVt100", u"", 3, 0x0A, 20},
    {u"VenVt100Plus", u"", 3, 0x0A, 20},
    {u"VenUtf8", u"", 3, 0x0A, 20},
    {u"UartFlowCtrl", u"", 3, 0x0A, 24},
    {u"SAS", u"", 3, 0x0A, 44},
    {u"SasEx", u"", 3, 0x16, 24},
    {u"NVMe", u"", 3, 0x17, 16},
    {u"UFS", u"", 3, 0x19, 6},
    {u"SD", u"", 3, 0x1A, 5},
    {u"eMMC", u"", 3, 0x1D, 5},
    {u"DebugPort", u"", 3, 0x0A, 20},
    {u"MAC", u"", 3, 0x0B, 37},
    {u"IPv4", u"", 3, 0x0C, 27},
    {u"IPv6", u"", 3, 0x0D, 60},
    {u"Uart", u"", 3, 0x0E, 19},
    {u"UsbClass", u"", 3, 0x0F, 11},
    {u"UsbAudio", u"", 3, 0x0F, 11},
    {u"UsbCDCControl", u"", 3, 0x0F, 11},
    {u"UsbHID", u"", 3, 0x0F, 11},
    {u"UsbImage", u"", 3, 0x0F, 11},
    {u"UsbPrinter", u"", 3, 0x0F, 11},
    {u"UsbMassStorage", u"", 3, 0x0F, 11},
    {u"UsbHub", u"", 3, 0x0F, 11},
    {u"UsbCDCData", u"", 3, 0x0F, 11},
    {u"UsbSmartCard", u"", 3, 0x0F, 11},
    {u"UsbVideo", u"", 3, 0x0F, 11},
    {u"UsbDiagnostic", u"", 3, 0x0F, 11},
    {u"UsbWireless", u"", 3, 0x0F, 11},
    {u"UsbDeviceFirmwareUpdate", u"", 3, 0x0F, 11},
    {u"UsbIrdaBridge", u"", 3, 0x0F, 11},
    {u"UsbTestAndMeasurement", u"", 3, 0x0F, 11},
    {u"UsbWwid", u"", 3, 0x10, 10},  // 10 + serial number
    {u"Unit", u"", 3, 0x11, 5},
    {u"iSCSI", u"", 3, 0x13, 19},  // 18 + target name and NUL
    {u"Vlan", u"", 3, 0x14, 6},
    {u"Dns", u"1.2.3.4", 3, 0x1F, 21},  // 5 + 16 per address
    {u"Uri", u"", 3, 0x18, 4},          // 4 + URI
    {u"Bluetooth", u"", 3, 0x1B, 10},
    {u"Wi-Fi", u"", 3, 0x1C, 36},
    {u"BluetoothLE", u"", 3, 0x1E, 11},
    {u"Sata", u"", 3, 0x12, 10},
    {u"MediaPath", u"9", 4, 9, 4},  // generic
    {u"HD", u"", 4, 1, 42},
    {u"CDROM", u"", 4, 2, 24},
    {u"VenMedia", u"", 4, 3, 20},  // 20 + data bytes
    {u"Media", u"", 4, 5, 20},
    {u"FvFile", u"", 4, 6, 20},
    {u"Fv", u"", 4, 7, 20},
    {u"Offset", u"", 4, 8, 24},
    {u"RamDisk", u"", 4, 9, 38},
    {u"VirtualDisk", u"", 4, 9, 38},
    {u"VirtualCD", u"", 4, 9, 38},
    {u"PersistentVirtualDisk", u"", 4, 9, 38},
    {u"PersistentVirtualCD", u"", 4, 9, 38},
    {u"BbsPath", u"9", 5, 9, 4},  // generic
    {u"BBS", u"", 5, 1, 9},       // 9 + description length
};

const KeywordNode *FindSample(const char16_t *Keyword) {
  for (const KeywordNode &Sample : KeywordNodes) {
    if (std::u16string(Sample.Keyword) == Keyword) return &Sample;
  }
  return nullptr;
}

std::string Narrow(const char16_t *Text) { return std::string(Text, Text + std::char_traits<char16_t>::length(Text)); }

TEST_F(NodeKeywordTableTest, EveryRowHasASample) {
  ASSERT_EQ(sizeof(KeywordNodes) / sizeof(KeywordNodes[0]), NodeKeywordCount);
  for (UINTN Index = 0; Index < NodeKeywordCount; ++Index) {
    EXPECT_NE(FindSample(NodeKeywordTable[Index].Keyword), nullptr) << Narrow(NodeKeywordTable[Index].Keyword);
  }
}

// Each row's node, built from its sample, is the node the sample expects and
// the one the row states: its type and subtype, and its fixed length or, for
// a variable node, at least its fixed part. Every field the keyword fixes
// holds its value.
TEST_F(NodeKeywordTableTest, EachRowBuildsTheNodeItStates) {
  for (UINTN Index = 0; Index < NodeKeywordCount; ++Index) {
    const NodeKeyword &Row = NodeKeywordTable[Index];
    SCOPED_TRACE(Narrow(Row.Keyword));
    const KeywordNode *Expected = FindSample(Row.Keyword);
    ASSERT_NE(Expected, nullptr);
    std::u16string Text = std::u16string(Row.Keyword) + u"(" + Expected->Parameters + u")";
    EFI_DEVICE_PATH_PROTOCOL *Node = nullptr;
    ASSERT_EQ(ConvertTextToDeviceNode(Text.c_str(), &Node), EFI_SUCCESS);
    ASSERT_NE(Node, nullptr);
    EXPECT_EQ(Node->Type, Expected->Type);
    EXPECT_EQ(Node->SubType, Expected->SubType);
    EXPECT_EQ(NodeLength(Node), Expected->Length);
    switch (Row.Shape) {
      case NodeShape::Fixed:
        EXPECT_EQ(NodeLength(Node), Row.Length);
        EXPECT_TRUE(HoldsFixedFieldsOf(Node, Row));
        break;
      case NodeShape::Variable:
        EXPECT_GE(NodeLength(Node), Row.Length);
        EXPECT_TRUE(HoldsFixedFieldsOf(Node, Row));
        break;
      case NodeShape::Generic:
        // The sample gives the subtype, and for "Path" the type.
        if (Row.Type != 0) EXPECT_EQ(Node->Type, Row.Type);
        break;
    }
    FreeBuffer(Node);
  }
}

// The node's allocation is the only one a parser makes: when it fails the
// parser reports it and leaves nothing behind.
TEST_F(NodeKeywordTableTest, EachParserReportsAFailedAllocation) {
  for (UINTN Index = 0; Index < NodeKeywordCount; ++Index) {
    const NodeKeyword &Row = NodeKeywordTable[Index];
    SCOPED_TRACE(Narrow(Row.Keyword));
    const KeywordNode *Sample = FindSample(Row.Keyword);
    ASSERT_NE(Sample, nullptr);
    std::u16string Parameters(Sample->Parameters);
    EFI_DEVICE_PATH_PROTOCOL *Node = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(1);
    Sim.Pool().FailAllocation(1);
    EXPECT_EQ(Row.Parser(Row, Parameters.data(), &Node), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(Node, nullptr);
    Sim.Pool().FailAllocation(0);
  }
}

// The words that name what any other text of a field gives, there for the
// devpath tool to print, give just that: the converter reads them as it
// reads any text that is no word.
TEST_F(NodeKeywordTableTest, WordsNamingAnyOtherTextGiveItsValue) {
  const struct {
    int Line;
    const char16_t *Named;
    const char16_t *Other;
  } Cases[] = {
      {__LINE__, u"UartFlowCtrl(None)", u"UartFlowCtrl(x)"},
      {__LINE__, u"IPv4(1.2.3.4,TCP,DHCP)", u"IPv4(1.2.3.4,TCP,x)"},
      {__LINE__, u"IPv6(::1,TCP,StatefulAutoConfigure)", u"IPv6(::1,TCP,x)"},
      {__LINE__, u"iSCSI(t,1,0,None,None,CHAP_BI,UDP)", u"iSCSI(t,1,0,x,x,x,x)"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Line);
    Bytes Named = ConvertedPath(Case.Named);
    EXPECT_FALSE(Named.empty());
    EXPECT_EQ(HexText(Named), HexText(ConvertedPath(Case.Other)));
  }
}

}  // namespace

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

// The node each keyword of the hardware, ACPI, media and BBS families builds
// from a sample parameter text. A fixed length is the node's in every case;
// for the other nodes it is the sample's.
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

const NodeKeyword *FindRow(const char16_t *Keyword) {
  for (UINTN Row = 0; Row < NodeKeywordCount; ++Row) {
    if (std::u16string(NodeKeywordTable[Row].Keyword) == Keyword) return &NodeKeywordTable[Row];
  }
  return nullptr;
}

TEST_F(NodeKeywordTableTest, EachKeywordBuildsItsNode) {
  for (const KeywordNode &Expected : KeywordNodes) {
    SCOPED_TRACE(
        std::string(Expected.Keyword, Expected.Keyword + std::char_traits<char16_t>::length(Expected.Keyword)));
    ASSERT_NE(FindRow(Expected.Keyword), nullptr);
    std::u16string Text = std::u16string(Expected.Keyword) + u"(" + Expected.Parameters + u")";
    EFI_DEVICE_PATH_PROTOCOL *Node = nullptr;
    ASSERT_EQ(ConvertTextToDeviceNode(Text.c_str(), &Node), EFI_SUCCESS);
    ASSERT_NE(Node, nullptr);
    EXPECT_EQ(Node->Type, Expected.Type);
    EXPECT_EQ(Node->SubType, Expected.SubType);
    EXPECT_EQ(NodeLength(Node), Expected.Length);
    FreeBuffer(Node);
  }
}

// The node's allocation is the only one a parser makes: when it fails the
// parser reports it and leaves nothing behind.
TEST_F(NodeKeywordTableTest, EachParserReportsAFailedAllocation) {
  for (const KeywordNode &Expected : KeywordNodes) {
    SCOPED_TRACE(
        std::string(Expected.Keyword, Expected.Keyword + std::char_traits<char16_t>::length(Expected.Keyword)));
    std::u16string Parameters(Expected.Parameters);
    EFI_DEVICE_PATH_PROTOCOL *Node = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(1);
    Sim.Pool().FailAllocation(1);
    EXPECT_EQ(FindRow(Expected.Keyword)->Parser(Parameters.data(), &Node), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(Node, nullptr);
    Sim.Pool().FailAllocation(0);
  }
}

}  // namespace

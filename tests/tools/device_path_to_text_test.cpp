// SPDX-License-Identifier: BSD-2-Clause
// The devpath tool's printer in the test process: each row of the node table
// has a standard text that converts to a node of that row and prints back the
// same, node by node and as one path.
#include <gtest/gtest.h>

#include <string>

#include "devpath/node_keyword_table.h"
#include "devpath/text_to_device_path.h"
#include "support/pool.h"
#include "tests/tools/standard_texts.h"
#include "tools/common/host_binding.h"
#include "tools/common/host_text.h"
#include "tools/devpath/device_path_to_text.h"

namespace {

// The keyword a standard text begins with, before its '('; empty for a file name.
std::string KeywordOf(const std::string &Text) {
  size_t Open = Text.find('(');
  return Open == std::string::npos ? std::string() : Text.substr(0, Open);
}

// The row of a keyword, or null.
const NodeKeyword *RowOf(const std::string &Keyword) {
  for (UINTN Index = 0; Index < NodeKeywordCount; ++Index) {
    if (Ucs2ToUtf8(NodeKeywordTable[Index].Keyword) == Keyword) return &NodeKeywordTable[Index];
  }
  return nullptr;
}

TEST(DevicePathToText, EveryRowHasAStandardText) {
  for (UINTN Index = 0; Index < NodeKeywordCount; ++Index) {
    std::string Keyword = Ucs2ToUtf8(NodeKeywordTable[Index].Keyword);
    bool Found = false;
    for (const std::string &Text : StandardTexts) Found = Found || KeywordOf(Text) == Keyword;
    EXPECT_TRUE(Found) << "no standard text of " << Keyword << " in tests/tools/standard_texts.h";
  }
}

// Each text converts to a node of its keyword's row, whose fixed fields it
// holds, and the printer gives that node the very text.
TEST(DevicePathToText, PrintsEachStandardTextBackFromItsNode) {
  HostBinding Host;
  for (const std::string &Standard : StandardTexts) {
    std::string Text = WithGuids(Standard);
    SCOPED_TRACE(Text);
    std::string Keyword = KeywordOf(Text);
    const NodeKeyword *Row = RowOf(Keyword);
    ASSERT_TRUE(Keyword.empty() || Row != nullptr) << "no row of the keyword";
    EFI_DEVICE_PATH_PROTOCOL *Node = nullptr;
    ASSERT_EQ(ConvertTextToDeviceNode(Utf8ToUcs2(Text)->c_str(), &Node), EFI_SUCCESS);
    ASSERT_NE(Node, nullptr);
    if (Row == nullptr) {
      EXPECT_EQ(Node->Type, MEDIA_DEVICE_PATH);
      EXPECT_EQ(Node->SubType, MEDIA_FILEPATH_DP);
    } else if (Row->Shape != NodeShape::Generic) {
      EXPECT_TRUE(HoldsFixedFieldsOf(Node, *Row));
    } else if (Row->Type != 0) {
      EXPECT_EQ(Node->Type, Row->Type);
    }
    EXPECT_EQ(NodeText(Node), Text);
    FreeBuffer(Node);
  }
  EXPECT_EQ(Host.LiveBlocks(), 0u);
}

// All the texts as one path of two instances print back as written.
TEST(DevicePathToText, PrintsAPathOfEveryStandardTextBack) {
  HostBinding Host;
  std::string Text;
  for (size_t Index = 0; Index < StandardTexts.size(); ++Index) {
    const char *Separator = Index == 0 ? "" : Index == StandardTexts.size() / 2 ? "," : "/";
    Text += Separator + WithGuids(StandardTexts[Index]);
  }
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  ASSERT_EQ(ConvertTextToDevicePath(Utf8ToUcs2(Text)->c_str(), &Path), EFI_SUCCESS);
  EXPECT_EQ(PathText(Path), Text);
  FreeBuffer(Path);
  EXPECT_EQ(Host.LiveBlocks(), 0u);
}

}  // namespace

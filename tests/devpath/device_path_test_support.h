// SPDX-License-Identifier: BSD-2-Clause
// Shared by the device path tests: a fixture that checks the pool after each
// test, conversions compared as whole byte arrays, and the probes that several
// node families' tests run alike.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devpath/node_keyword_table.h"
#include "devpath/node_parsing.h"
#include "devpath/text_to_device_path.h"
#include "simulator/firmware_simulator.h"
#include "support/pool.h"

using Bytes = std::vector<uint8_t>;

inline std::string HexText(const Bytes &Data) {
  std::string Text;
  char Byte[4];
  for (uint8_t Value : Data) {
    snprintf(Byte, sizeof(Byte), "%02X ", Value);
    Text += Byte;
  }
  return Text;
}

inline Bytes PathBytes(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  const uint8_t *Start = reinterpret_cast<const uint8_t *>(Path);
  return Bytes(Start, Start + MeasureDevicePath(Path));
}

inline Bytes NodeBytesOf(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  const uint8_t *Start = reinterpret_cast<const uint8_t *>(Node);
  return Bytes(Start, Start + NodeLength(Node));
}

// The path a text converts to; empty when the conversion fails. A null path
// must come with an error status and a path with EFI_SUCCESS.
inline Bytes ConvertedPath(const char16_t *Text) {
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  EFI_STATUS Status = ConvertTextToDevicePath(Text, &Path);
  if (Path == nullptr) {
    EXPECT_TRUE(EFI_ERROR(Status));
    return {};
  }
  EXPECT_EQ(Status, EFI_SUCCESS);
  Bytes Result = PathBytes(Path);
  FreeBuffer(Path);
  return Result;
}

inline Bytes ConvertedPath(const std::u16string &Text) { return ConvertedPath(Text.c_str()); }

// The low Width bytes at Offset as a little-endian number.
inline uint64_t ReadLittleEndian(const Bytes &Data, size_t Offset, size_t Width) {
  uint64_t Value = 0;
  for (size_t Index = 0; Index < Width; ++Index) Value |= uint64_t{Data.at(Offset + Index)} << (8 * Index);
  return Value;
}

// The parameter text alone, in a heap block of exactly its size, so that
// AddressSanitizer reports any read past its NUL.
inline std::unique_ptr<char16_t[]> ExactParameters(std::u16string_view Text) {
  std::unique_ptr<char16_t[]> Copy(new char16_t[Text.size() + 1]);
  std::copy(Text.begin(), Text.end(), Copy.get());
  Copy[Text.size()] = 0;
  return Copy;
}

struct PathCase {
  int Line;
  const char16_t *Text;
  Bytes Expected;
};

inline void ExpectPaths(const std::vector<PathCase> &Cases) {
  for (const PathCase &Case : Cases) {
    SCOPED_TRACE(Case.Line);
    EXPECT_EQ(HexText(ConvertedPath(Case.Text)), HexText(Case.Expected));
  }
}

// The row of a keyword in the node table; the test fails without one.
inline const NodeKeyword &KeywordRow(std::u16string_view Keyword) {
  for (UINTN Index = 0; Index < NodeKeywordCount; ++Index) {
    if (Keyword == NodeKeywordTable[Index].Keyword) return NodeKeywordTable[Index];
  }
  ADD_FAILURE() << "no row for the keyword";
  return NodeKeywordTable[0];
}

// The parser of Keyword's row, called directly on Parameters.
inline EFI_STATUS ParseKeywordNode(std::u16string_view Keyword, CHAR16 *Parameters, EFI_DEVICE_PATH_PROTOCOL **Node) {
  const NodeKeyword &Row = KeywordRow(Keyword);
  return Row.Parser(Row, Parameters, Node);
}

// A keyword's parser called directly on its exact parameter text, for the
// nodes it builds without reading past that text.
struct ParserCase {
  int Line;
  std::u16string_view Keyword;
  std::u16string_view Parameters;
  uint16_t Length;
};

inline void ExpectParsedNodes(uint8_t Type, const std::vector<ParserCase> &Cases) {
  for (const ParserCase &Case : Cases) {
    SCOPED_TRACE(Case.Line);
    std::unique_ptr<char16_t[]> Text = ExactParameters(Case.Parameters);
    EFI_DEVICE_PATH_PROTOCOL *Node = nullptr;
    ASSERT_EQ(ParseKeywordNode(Case.Keyword, Text.get(), &Node), EFI_SUCCESS);
    ASSERT_NE(Node, nullptr);
    EXPECT_EQ(Node->Type, Type);
    EXPECT_EQ(NodeLength(Node), Case.Length);
    FreeBuffer(Node);
  }
}

// A node text that grows with a count (of characters, digits, values), the
// largest count whose node still fits the 16-bit length, and that node's
// length; CheckLargest, when given, looks further into the largest node.
struct LengthBoundary {
  int Line;
  std::function<std::u16string(size_t)> Text;
  size_t Largest;
  uint16_t Length;
  std::function<void(const Bytes &)> CheckLargest = nullptr;
};

// The largest node converts alone and inside a path of two instances; one
// count more, and three times as many, are refused with EFI_BAD_BUFFER_SIZE,
// never shortened, and make the whole path fail.
inline void ExpectLengthBoundaries(const std::vector<LengthBoundary> &Cases) {
  for (const LengthBoundary &Case : Cases) {
    SCOPED_TRACE(Case.Line);
    EFI_DEVICE_PATH_PROTOCOL *Node = nullptr;
    ASSERT_EQ(ConvertTextToDeviceNode(Case.Text(Case.Largest).c_str(), &Node), EFI_SUCCESS);
    ASSERT_NE(Node, nullptr);
    const Bytes Largest = NodeBytesOf(Node);
    FreeBuffer(Node);
    EXPECT_EQ(Largest.size(), Case.Length);
    if (Case.CheckLargest) Case.CheckLargest(Largest);
    const Bytes Path = ConvertedPath(u"Pci(0,0)/" + Case.Text(Case.Largest) + u",Pci(1,0)");
    EXPECT_EQ(Path.size(), 6u + Case.Length + 4 + 6 + 4);

    for (size_t Count : {Case.Largest + 1, 3 * Case.Largest}) {
      SCOPED_TRACE(Count);
      const std::u16string Text = Case.Text(Count);
      Node = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(1);
      EXPECT_EQ(ConvertTextToDeviceNode(Text.c_str(), &Node), EFI_BAD_BUFFER_SIZE);
      EXPECT_EQ(Node, nullptr);
      EFI_DEVICE_PATH_PROTOCOL *Whole = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(1);
      EXPECT_EQ(ConvertTextToDevicePath((u"Pci(0,0)/" + Text + u",Pci(1,0)").c_str(), &Whole), EFI_BAD_BUFFER_SIZE);
      EXPECT_EQ(Whole, nullptr);
    }
  }
}

class DevicePathTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(Sim.Pool().Faults().empty());
    EXPECT_TRUE(Sim.Pool().LiveBlocks().empty()) << "leaked pool blocks";
  }

  // Fails each allocation that converting Text makes, one at a time: every
  // failure gives EFI_OUT_OF_RESOURCES and a null path and leaves nothing
  // allocated, and the conversion then succeeds as before.
  void ExpectAllocationFailuresGiveNull(const char16_t *Text, UINTN MinimumAttempts) {
    const UINTN Before = Sim.Pool().AllocationAttempts();
    const Bytes Whole = ConvertedPath(Text);
    ASSERT_FALSE(Whole.empty());
    const UINTN Attempts = Sim.Pool().AllocationAttempts() - Before;
    ASSERT_GE(Attempts, MinimumAttempts);
    for (UINTN Failing = 1; Failing <= Attempts; ++Failing) {
      SCOPED_TRACE(Failing);
      Sim.Pool().FailAllocation(Failing);
      EFI_DEVICE_PATH_PROTOCOL Stale{};
      EFI_DEVICE_PATH_PROTOCOL *Path = &Stale;
      EXPECT_EQ(ConvertTextToDevicePath(Text, &Path), EFI_OUT_OF_RESOURCES);
      EXPECT_EQ(Path, nullptr);
      EXPECT_TRUE(Sim.Pool().LiveBlocks().empty());
    }
    Sim.Pool().FailAllocation(0);
    EXPECT_EQ(HexText(ConvertedPath(Text)), HexText(Whole));
  }

  FirmwareSimulator Sim;
};

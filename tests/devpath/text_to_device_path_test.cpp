// SPDX-License-Identifier: BSD-2-Clause
#include "devpath/text_to_device_path.h"

#include "devpath/node_parsing.h"
#include "devpath/path_builder.h"
#include "tests/devpath/device_path_test_support.h"

namespace {

using DevicePathTextTest = DevicePathTest;

const Bytes EmptyPath = {0x7F, 0xFF, 0x04, 0x00};

TEST_F(DevicePathTextTest, NodesAndInstancesAreSplitAtSeparatorsOutsideParentheses) {
  ExpectPaths({
      {__LINE__, u"PciRoot(0x0)/Pci(0x1F,0x2)",
       {0x02, 0x01, 0x0C, 0x00,  // ACPI header
        0xD0, 0x41, 0x03, 0x0A,  // HID
        0x00, 0x00, 0x00, 0x00,  // UID
        0x01, 0x01, 0x06, 0x00,  // PCI header
        0x02,                    // function
        0x1F,                    // device
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Pci(0,0),Pci(1,0)",
       {0x01, 0x01, 0x06, 0x00,  // PCI header
        0x00, 0x00,              // function, device
        0x7F, 0x01, 0x04, 0x00,  // end of instance
        0x01, 0x01, 0x06, 0x00,  // PCI header
        0x00, 0x01,              // function, device
        0x7F, 0xFF, 0x04, 0x00}},
      // Only the ',' that ends a node ends an instance.
      {__LINE__, u"Pci(0,0),",
       {0x01, 0x01, 0x06, 0x00,  // PCI header
        0x00, 0x00,              // function, device
        0x7F, 0x01, 0x04, 0x00,  // end of instance
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u",Pci(0,0)",
       {0x01, 0x01, 0x06, 0x00,  // PCI header
        0x00, 0x00,              // function, device
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"/Pci(0,0)/",
       {0x01, 0x01, 0x06, 0x00,  // PCI header
        0x00, 0x00,              // function, device
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Pci(0,0)//",
       {0x01, 0x01, 0x06, 0x00,  // PCI header
        0x00, 0x00,              // function, device
        0x7F, 0xFF, 0x04, 0x00}},
      // Separators and parentheses in front of a node are passed over.
      {__LINE__, u"/,()Pci(0,1)",
       {0x01, 0x01, 0x06, 0x00,  // PCI header
        0x01, 0x00,              // function, device
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"/", EmptyPath},
      {__LINE__, u",", EmptyPath},
      {__LINE__, u"()", EmptyPath},
      // Text ending inside parentheses ends the path before that node.
      {__LINE__, u"Pci(0", EmptyPath},
      {__LINE__, u"Pci(0,0)/Pci(1",
       {0x01, 0x01, 0x06, 0x00,  // PCI header
        0x00, 0x00,              // function, device
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Pci(0,0),Pci(1,(2)/Pci(3,0)",
       {0x01, 0x01, 0x06, 0x00,  // PCI header
        0x00, 0x00,              // function, device
        0x7F, 0x01, 0x04, 0x00,  // end of instance
        0x7F, 0xFF, 0x04, 0x00}},
      // A surplus ')' keeps the following separators inside the node until
      // the depth is back at 0; here it never is.
      {__LINE__, u"Pci(0,0)/Pci(1,0))/Pci(2)",
       {0x01, 0x01, 0x06, 0x00,  // PCI header
        0x00, 0x00,              // function, device
        0x7F, 0xFF, 0x04, 0x00}},
      // Here the '(' of the third node brings it back to 0, so its ',' ends
      // the node "Pci(1,0))/Pci(2" and an instance; "0)" ends below 0.
      {__LINE__, u"Pci(0,0)/Pci(1,0))/Pci(2,0)",
       {0x01, 0x01, 0x06, 0x00,  // PCI header
        0x00, 0x00,              // function, device
        0x01, 0x01, 0x06, 0x00,  // PCI header
        0x00, 0x01,              // function, device
        0x7F, 0x01, 0x04, 0x00,  // end of instance
        0x7F, 0xFF, 0x04, 0x00}},
      // Back at depth 0 after a '(': the node is "a)/b(" up to the '/'.
      {__LINE__, u"a)/b(/Pci(0,0)",
       {0x04, 0x04, 0x10, 0x00,                          // File Path header, length 16
        0x61, 0x00, 0x29, 0x00, 0x2F, 0x00, 0x62, 0x00,  // "a)/b"
        0x28, 0x00,                                      // "("
        0x00, 0x00,                                      // NUL
        0x01, 0x01, 0x06, 0x00,                          // PCI header
        0x00, 0x00,                                      // function, device
        0x7F, 0xFF, 0x04, 0x00}},
      // A ',' or '/' inside parentheses belongs to the node.
      {__LINE__, u"Foo(a/b,c)",
       {0x04, 0x04, 0x1A, 0x00,                          // File Path header, length 26
        0x46, 0x00, 0x6F, 0x00, 0x6F, 0x00, 0x28, 0x00,  // "Foo("
        0x61, 0x00, 0x2F, 0x00, 0x62, 0x00, 0x2C, 0x00,  // "a/b,"
        0x63, 0x00, 0x29, 0x00,                          // "c)"
        0x00, 0x00,                                      // NUL
        0x7F, 0xFF, 0x04, 0x00}},
      // Text after the closing parenthesis is ignored, so is a second ')'.
      {__LINE__, u"Pci(0,0)junk",
       {0x01, 0x01, 0x06, 0x00,  // PCI header
        0x00, 0x00,              // function, device
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Pci(1,2(3))",
       {0x01, 0x01, 0x06, 0x00,  // PCI header
        0x02,                    // function: "2(3" reads 2
        0x01,                    // device
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(DevicePathTextTest, TextWithoutKeywordBecomesAFilePathNode) {
  ExpectPaths({
      {__LINE__, u"\\EFI\\BOOT",
       {0x04, 0x04, 0x18, 0x00,                          // File Path header, length 24
        0x5C, 0x00, 0x45, 0x00, 0x46, 0x00, 0x49, 0x00,  // "\EFI"
        0x5C, 0x00, 0x42, 0x00, 0x4F, 0x00, 0x4F, 0x00,  // "\BOO"
        0x54, 0x00,                                      // "T"
        0x00, 0x00,                                      // NUL
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"pci(0)",
       {0x04, 0x04, 0x12, 0x00,                          // File Path header, length 18
        0x70, 0x00, 0x63, 0x00, 0x69, 0x00, 0x28, 0x00,  // "pci("
        0x30, 0x00, 0x29, 0x00,                          // "0)"
        0x00, 0x00,                                      // NUL
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u" Pci(0)",
       {0x04, 0x04, 0x14, 0x00,                          // File Path header, length 20
        0x20, 0x00, 0x50, 0x00, 0x63, 0x00, 0x69, 0x00,  // " Pci"
        0x28, 0x00, 0x30, 0x00, 0x29, 0x00,              // "(0)"
        0x00, 0x00,                                      // NUL
        0x7F, 0xFF, 0x04, 0x00}},
      // A keyword must be followed directly by '('.
      {__LINE__, u"Pci (0)",
       {0x04, 0x04, 0x14, 0x00,                          // File Path header, length 20
        0x50, 0x00, 0x63, 0x00, 0x69, 0x00, 0x20, 0x00,  // "Pci "
        0x28, 0x00, 0x30, 0x00, 0x29, 0x00,              // "(0)"
        0x00, 0x00,                                      // NUL
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"\u00E9",
       {0x04, 0x04, 0x08, 0x00,  // File Path header, length 8
        0xE9, 0x00,              // the character, both bytes
        0x00, 0x00,              // NUL
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(DevicePathTextTest, NodeConversionFallsBackWhenTheKeywordHasNoClosingParenthesis) {
  EFI_DEVICE_PATH_PROTOCOL *Node = nullptr;
  ASSERT_EQ(ConvertTextToDeviceNode(u"Pci(0,0", &Node), EFI_SUCCESS);
  ASSERT_NE(Node, nullptr);
  EXPECT_EQ(HexText(NodeBytesOf(Node)), HexText({0x04, 0x04, 0x14, 0x00,                          // File Path header
                                                 0x50, 0x00, 0x63, 0x00, 0x69, 0x00, 0x28, 0x00,  // "Pci("
                                                 0x30, 0x00, 0x2C, 0x00, 0x30, 0x00,              // "0,0"
                                                 0x00, 0x00}));                                   // NUL
  FreeBuffer(Node);
}

TEST_F(DevicePathTextTest, GenericNodeForms) {
  ExpectPaths({
      {__LINE__, u"Path(1,1,0001)",
       {0x01, 0x01, 0x06, 0x00,  // type, subtype, length 6
        0x00, 0x01,              // data
        0x7F, 0xFF, 0x04, 0x00}},
      // An odd last digit is ignored.
      {__LINE__, u"Path(1,1,001)",
       {0x01, 0x01, 0x05, 0x00,  // type, subtype, length 5
        0x00,                    // data
        0x7F, 0xFF, 0x04, 0x00}},
      // Data with a non-digit stays zero.
      {__LINE__, u"Path(1,1,0G)",
       {0x01, 0x01, 0x05, 0x00,  // type, subtype, length 5
        0x00,                    // data
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Path(1,1)",
       {0x01, 0x01, 0x04, 0x00,  // type, subtype, length 4
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Path(0x103,0x2FF,aBcD,ignored)",
       {0x03, 0xFF, 0x06, 0x00,  // type and subtype, low bytes; length 6
        0xAB, 0xCD,              // data
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"HardwarePath(1,0001)",
       {0x01, 0x01, 0x06, 0x00,  // type, subtype, length 6
        0x00, 0x01,              // data
        0x7F, 0xFF, 0x04, 0x00}},
      // A generic File Path node that ends in a NUL character is valid.
      {__LINE__, u"MediaPath(4,41000000)",
       {0x04, 0x04, 0x08, 0x00,  // type, subtype, length 8
        0x41, 0x00, 0x00, 0x00,  // "A" and NUL
        0x7F, 0xFF, 0x04, 0x00}},
      // A generic end node: an End Entire node of 4 bytes adds nothing,
      // an End This Instance node is a node like any other.
      {__LINE__, u"Pci(0,0)/Path(0x7F,0xFF)/Pci(0,1)",
       {0x01, 0x01, 0x06, 0x00,  // PCI header
        0x00, 0x00,              // function, device
        0x01, 0x01, 0x06, 0x00,  // PCI header
        0x01, 0x00,              // function, device
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Path(0x7F,1)",
       {0x7F, 0x01, 0x04, 0x00,  // end of instance
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(DevicePathTextTest, NodesThatWouldMakeThePathInvalidFailTheConversion) {
  struct Case {
    int Line;
    const char16_t *Text;
  };
  const Case Cases[] = {
      {__LINE__, u"Path(4,4)"},                // File Path node without room for a NUL
      {__LINE__, u"MediaPath(4,41)"},          // 5 bytes
      {__LINE__, u"MediaPath(4,4100)"},        // last two bytes not zero
      {__LINE__, u"Pci(0,0)/Path(0x7F,0xFF,00)"},  // End Entire node of 5 bytes
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
    EXPECT_EQ(ConvertTextToDevicePath(C.Text, &Path), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Path, nullptr);
  }
}

TEST_F(DevicePathTextTest, NodesLongerThanSixteenBitsAreRefusedAndFailThePath) {
  auto Digits = [](const char16_t *Keyword) {
    return [Keyword](size_t Count) { return Keyword + std::u16string(Count, u'0') + u")"; };
  };
  ExpectLengthBoundaries({
      {__LINE__, [](size_t Count) { return std::u16string(Count, u'f'); }, 32764, 65534},
      // An odd last digit adds nothing.
      {__LINE__, Digits(u"Path(1,1,"), 2 * 65531 + 1, 65535},
      {__LINE__, Digits(u"HardwarePath(1,"), 2 * 65531 + 1, 65535},
  });
}

// The PCI part below a root bridge: an ACPI node long enough to hold the HID
// PNP0A03, followed by a PCI node.
TEST_F(DevicePathTextTest, PciNodeBelowRootBridgeFollowsPnp0A03) {
  struct Case {
    int Line;
    const char16_t *Text;
    size_t PciOffset;  // 0: none
  };
  const Case Cases[] = {
      {__LINE__, u"PciRoot(0)/Pci(2,0)/Pci(0,0)", 12},
      {__LINE__, u"Acpi(PNP0A03,7)/Pci(2,0)", 12},
      {__LINE__, u"AcpiPath(1,D041030A)/Pci(2,0)", 8},   // the HID and nothing more
      {__LINE__, u"AcpiPath(1,D04103)/Pci(2,0)", 0},     // too short for the HID
      {__LINE__, u"PcieRoot(0)/Pci(2,0)", 0},
      {__LINE__, u"AcpiPath(2,D041030A00000000)/Pci(2,0)", 0},  // Expanded ACPI
      {__LINE__, u"PciRoot(0)/Ctrl(0)", 0},
      {__LINE__, u"PciRoot(0)", 0},
      {__LINE__, u"Pci(2,0)/PciRoot(0)/Pci(2,0)", 0},  // only at the start
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
    ASSERT_EQ(ConvertTextToDevicePath(C.Text, &Path), EFI_SUCCESS);
    EFI_DEVICE_PATH_PROTOCOL *Pci = PciNodeBelowRootBridge(Path);
    if (C.PciOffset == 0) {
      EXPECT_EQ(Pci, nullptr);
    } else {
      EXPECT_EQ(reinterpret_cast<UINT8 *>(Pci), reinterpret_cast<UINT8 *>(Path) + C.PciOffset);
    }
    FreeBuffer(Path);
  }
}

TEST_F(DevicePathTextTest, NullAndEmptyTexts) {
  EFI_DEVICE_PATH_PROTOCOL *Result = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(1);
  EXPECT_EQ(ConvertTextToDevicePath(nullptr, &Result), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Result, nullptr);
  Result = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(1);
  EXPECT_EQ(ConvertTextToDevicePath(u"", &Result), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Result, nullptr);
  EXPECT_EQ(ConvertTextToDevicePath(u"Pci(0,0)", nullptr), EFI_INVALID_PARAMETER);
  Result = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(1);
  EXPECT_EQ(ConvertTextToDeviceNode(nullptr, &Result), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Result, nullptr);
  Result = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(1);
  EXPECT_EQ(ConvertTextToDeviceNode(u"", &Result), EFI_SUCCESS);
  EXPECT_EQ(Result, nullptr);
  EXPECT_EQ(ConvertTextToDeviceNode(u"Pci(0,0)", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Sim.Pool().AllocationAttempts(), 0u);
}

// Dns() builds no node by rule: the path goes on without it.
TEST_F(DevicePathTextTest, ParserThatBuildsNoNodeLetsThePathGoOn) {
  ExpectPaths({
      {__LINE__, u"Pci(0,0)/Dns()/Pci(0,1)",
       {0x01, 0x01, 0x06, 0x00,  // PCI header
        0x00, 0x00,              // function, device
        0x01, 0x01, 0x06, 0x00,  // PCI header
        0x01, 0x00,              // function, device
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

// Many nodes grow the path buffer several times; the bytes are those of the
// nodes one after the other.
TEST_F(DevicePathTextTest, LongPathsHoldEveryNodeInOrder) {
  std::u16string Text;
  Bytes Expected;
  for (int Index = 0; Index < 300; ++Index) {
    std::string Device = std::to_string(Index);
    Text += u"Pci(" + std::u16string(Device.begin(), Device.end()) + (Index % 7 == 6 ? u",1)," : u",1)/");
    Expected.insert(Expected.end(), {0x01, 0x01, 0x06, 0x00, 0x01, static_cast<uint8_t>(Index)});
    if (Index % 7 == 6) Expected.insert(Expected.end(), {0x7F, 0x01, 0x04, 0x00});
  }
  Expected.insert(Expected.end(), EmptyPath.begin(), EmptyPath.end());
  EXPECT_EQ(HexText(ConvertedPath(Text.c_str())), HexText(Expected));
}

// The path buffer grows by doubling: beyond what one node costs, converting
// 1,000 nodes allocates once per further node and, to grow the buffer, at
// most as often as its size can be doubled from a single byte.
TEST_F(DevicePathTextTest, ALongPathGrowsItsBufferByDoubling) {
  const auto AllocationsFor = [&](int Nodes) {
    std::u16string Text;
    for (int Index = 0; Index < Nodes; ++Index) Text += u"Pci(1,2)/";
    const UINTN Before = Sim.Pool().AllocationAttempts();
    EXPECT_EQ(ConvertedPath(Text.c_str()).size(), 6u * Nodes + 4);
    return Sim.Pool().AllocationAttempts() - Before;
  };
  const UINTN One = AllocationsFor(1);
  const UINTN PerNode = AllocationsFor(2) - One;
  UINTN Doublings = 0;
  for (UINTN Size = 1; Size < 6 * 1000 + 4; Size *= 2) ++Doublings;
  EXPECT_LE(AllocationsFor(1000), One + 999 * PerNode + Doublings);
}

// Every allocation a conversion makes may fail: the result is then null and
// nothing stays allocated.
TEST_F(DevicePathTextTest, AllocationFailureAnywhereGivesNullAndLeaksNothing) {
  std::u16string Text = u"PciRoot(0)/Pci(0x1F,0x2)/\\EFI\\BOOT,AcpiAdr(1,2,3)/HD(1,MBR,0x1,0,0)";
  for (int Index = 0; Index < 8; ++Index) Text += u"/Pci(1,2)";
  ExpectAllocationFailuresGiveNull(Text.c_str(), 4);
}

TEST_F(DevicePathTextTest, NodeConversionAllocationFailureGivesNull) {
  for (UINTN Failing = 1; Failing <= 2; ++Failing) {
    SCOPED_TRACE(Failing);
    Sim.Pool().FailAllocation(Failing);
    EFI_DEVICE_PATH_PROTOCOL *Node = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(1);
    EXPECT_EQ(ConvertTextToDeviceNode(u"Pci(0,0)", &Node), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(Node, nullptr);
  }
}

// --- Path utilities ------------------------------------------------------------

const EFI_DEVICE_PATH_PROTOCOL *AsPath(const Bytes &Data) {
  return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Data.data());
}

TEST_F(DevicePathTextTest, CheckAndMeasure) {
  struct Case {
    int Line;
    Bytes Path;
    UINTN Size;  // 0: invalid
  };
  const Case Cases[] = {
      {__LINE__, EmptyPath, 4},
      {__LINE__, {0x01, 0x01, 0x06, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0x04, 0x00}, 10},
      // Instance ends are walked like any node; bytes after the end are not read.
      {__LINE__, {0x7F, 0x01, 0x04, 0x00, 0x7F, 0xFF, 0x04, 0x00, 0xEE}, 8},
      {__LINE__, {0x01, 0x01, 0x03, 0x00, 0x7F, 0xFF, 0x04, 0x00}, 0},  // node below 4 bytes
      {__LINE__, {0x7F, 0xFF, 0x05, 0x00, 0x00}, 0},                    // End node of 5 bytes
      {__LINE__, {0x04, 0x04, 0x06, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0x04, 0x00}, 10},
      {__LINE__, {0x04, 0x04, 0x06, 0x00, 0x41, 0x00, 0x7F, 0xFF, 0x04, 0x00}, 0},  // no NUL
      {__LINE__, {0x04, 0x04, 0x05, 0x00, 0x00, 0x7F, 0xFF, 0x04, 0x00}, 0},        // 5-byte File Path
      {__LINE__, {0x04, 0x04, 0x04, 0x00, 0x7F, 0xFF, 0x04, 0x00}, 0},              // 4-byte File Path
      {__LINE__, {0x04, 0x01, 0x05, 0x00, 0x41, 0x7F, 0xFF, 0x04, 0x00}, 9},        // other media nodes free
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    EXPECT_EQ(CheckDevicePath(AsPath(C.Path)), C.Size != 0 ? TRUE : FALSE);
    EXPECT_EQ(MeasureDevicePath(AsPath(C.Path)), C.Size);
  }
  EXPECT_EQ(CheckDevicePath(nullptr), FALSE);
  EXPECT_EQ(MeasureDevicePath(nullptr), 0u);
}

TEST_F(DevicePathTextTest, JoinDevicePaths) {
  const Bytes First = {0x01, 0x01, 0x06, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0x04, 0x00};
  const Bytes Second = {0x01, 0x05, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0x04, 0x00};
  const Bytes Invalid = {0x01, 0x01, 0x02, 0x00, 0x7F, 0xFF, 0x04, 0x00};
  Bytes Both(First.begin(), First.end() - 4);
  Both.insert(Both.end(), Second.begin(), Second.end());
  struct Case {
    int Line;
    const Bytes *First;
    const Bytes *Second;
    EFI_STATUS Status;
    Bytes Expected;
  };
  const Case Cases[] = {
      {__LINE__, nullptr, nullptr, EFI_SUCCESS, EmptyPath},
      {__LINE__, nullptr, &Second, EFI_SUCCESS, Second},
      {__LINE__, &First, nullptr, EFI_SUCCESS, First},
      {__LINE__, &First, &Second, EFI_SUCCESS, Both},
      {__LINE__, &EmptyPath, &EmptyPath, EFI_SUCCESS, EmptyPath},
      {__LINE__, &Invalid, &Second, EFI_INVALID_PARAMETER, {}},
      {__LINE__, &First, &Invalid, EFI_INVALID_PARAMETER, {}},
      {__LINE__, nullptr, &Invalid, EFI_INVALID_PARAMETER, {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    EFI_DEVICE_PATH_PROTOCOL *Joined = nullptr;
    EXPECT_EQ(JoinDevicePaths(C.First ? AsPath(*C.First) : nullptr, C.Second ? AsPath(*C.Second) : nullptr, &Joined),
              C.Status);
    EXPECT_EQ(HexText(Joined ? PathBytes(Joined) : Bytes{}), HexText(C.Expected));
    if (Joined != nullptr) FreeBuffer(Joined);
  }
  Sim.Pool().FailAllocation(1);
  EFI_DEVICE_PATH_PROTOCOL *Joined = nullptr;
  EXPECT_EQ(JoinDevicePaths(AsPath(First), AsPath(Second), &Joined), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Joined, nullptr);
  Sim.Pool().FailAllocation(0);
  EXPECT_EQ(JoinDevicePaths(AsPath(First), AsPath(Second), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(JoinDevicePaths(nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(DevicePathTextTest, AppendNodeToPath) {
  const Bytes Path = {0x01, 0x01, 0x06, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0x04, 0x00};
  const Bytes Node = {0x01, 0x05, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0xEE};  // the 0xEE is not part of it
  const Bytes EndNode = EmptyPath;
  const Bytes Unterminated = {0x04, 0x04, 0x06, 0x00, 0x41, 0x00};
  Bytes Appended(Path.begin(), Path.end() - 4);
  Appended.insert(Appended.end(), Node.begin(), Node.end() - 1);
  Appended.insert(Appended.end(), EmptyPath.begin(), EmptyPath.end());
  Bytes NodeOnly(Node.begin(), Node.end() - 1);
  NodeOnly.insert(NodeOnly.end(), EmptyPath.begin(), EmptyPath.end());
  struct Case {
    int Line;
    const Bytes *Path;
    const Bytes *Node;
    EFI_STATUS Status;
    Bytes Expected;
  };
  const Case Cases[] = {
      {__LINE__, &Path, &Node, EFI_SUCCESS, Appended},
      {__LINE__, nullptr, &Node, EFI_SUCCESS, NodeOnly},
      {__LINE__, &Path, nullptr, EFI_SUCCESS, Path},
      {__LINE__, nullptr, nullptr, EFI_SUCCESS, EmptyPath},
      {__LINE__, &Path, &EndNode, EFI_SUCCESS, Path},  // an End node of 4 bytes adds nothing
      {__LINE__, &Path, &Unterminated, EFI_INVALID_PARAMETER, {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    EFI_DEVICE_PATH_PROTOCOL *Result = nullptr;
    EXPECT_EQ(AppendNodeToPath(C.Path ? AsPath(*C.Path) : nullptr, C.Node ? AsPath(*C.Node) : nullptr, &Result),
              C.Status);
    EXPECT_EQ(HexText(Result ? PathBytes(Result) : Bytes{}), HexText(C.Expected));
    if (Result != nullptr) FreeBuffer(Result);

    // Appending in place gives the same bytes and the same refusals.
    if (C.Node == nullptr) continue;
    PathBuilder Builder{};
    ASSERT_EQ(StartPath(&Builder), EFI_SUCCESS);
    if (C.Path != nullptr) ASSERT_EQ(AppendNodeInPlace(&Builder, AsPath(*C.Path)), EFI_SUCCESS);
    EXPECT_EQ(AppendNodeInPlace(&Builder, AsPath(*C.Node)), C.Status);
    if (C.Status == EFI_SUCCESS) {
      EXPECT_EQ(HexText(Bytes(Builder.Bytes, Builder.Bytes + Builder.Size)), HexText(C.Expected));
    }
    DiscardPath(&Builder);
  }
  EXPECT_EQ(AppendNodeToPath(AsPath(Path), AsPath(Node), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(AppendNodeToPath(nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
}

// --- Parser helpers ---------------------------------------------------------------

TEST_F(DevicePathTextTest, CreateDeviceNodeChecksTheLength) {
  struct Case {
    int Line;
    UINT64 Length;
    EFI_STATUS Status;
  };
  const Case Cases[] = {
      {__LINE__, 3, EFI_INVALID_PARAMETER},        {__LINE__, 4, EFI_SUCCESS},
      {__LINE__, 0xFFFF, EFI_SUCCESS},             {__LINE__, 0x10000, EFI_BAD_BUFFER_SIZE},
      {__LINE__, 0x10004, EFI_BAD_BUFFER_SIZE},  // would wrap to 4 in 16 bits
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    UINTN Before = Sim.Pool().AllocationAttempts();
    EFI_DEVICE_PATH_PROTOCOL *Node = nullptr;
    EXPECT_EQ(CreateDeviceNode(0x03, 0x0A, C.Length, &Node), C.Status);
    if (C.Status != EFI_SUCCESS) {
      EXPECT_EQ(Node, nullptr);
      EXPECT_EQ(Sim.Pool().AllocationAttempts(), Before) << "nothing allocated";
      continue;
    }
    ASSERT_NE(Node, nullptr);
    Bytes Expected(C.Length, 0);
    Expected[0] = 0x03;
    Expected[1] = 0x0A;
    Expected[2] = static_cast<uint8_t>(C.Length);
    Expected[3] = static_cast<uint8_t>(C.Length >> 8);
    EXPECT_EQ(NodeBytesOf(Node), Expected);
    FreeBuffer(Node);
  }
}

TEST_F(DevicePathTextTest, NextParameterSplitsAtCommas) {
  struct Case {
    int Line;
    const char16_t *Text;
    std::vector<std::u16string> Parameters;  // then empty texts for ever
  };
  const Case Cases[] = {
      {__LINE__, u"a,,b", {u"a", u"", u"b"}},
      {__LINE__, u"a,", {u"a"}},
      {__LINE__, u"", {}},
      {__LINE__, u" a , b", {u" a ", u" b"}},  // no trimming
      {__LINE__, u",", {u""}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    std::u16string Text(C.Text);
    CHAR16 *Cursor = Text.data();
    for (const std::u16string &Expected : C.Parameters) EXPECT_EQ(std::u16string(NextParameter(&Cursor)), Expected);
    for (int Extra = 0; Extra < 3; ++Extra) EXPECT_EQ(std::u16string(NextParameter(&Cursor)), u"");
  }
}

TEST_F(DevicePathTextTest, NumbersReadAsHexadecimalOnlyAfterTheirPrefix) {
  struct Case {
    int Line;
    const char16_t *Text;
    BOOLEAN Hex;
    UINT64 Value;
  };
  const Case Cases[] = {
      {__LINE__, u"0x1F", TRUE, 31},
      {__LINE__, u"0X1f", TRUE, 31},
      {__LINE__, u"000x1F", TRUE, 31},
      {__LINE__, u" 0x1F", TRUE, 31},
      {__LINE__, u"0010", FALSE, 10},
      {__LINE__, u"12abc", FALSE, 12},
      {__LINE__, u"", FALSE, 0},
      {__LINE__, u"abc", FALSE, 0},
      {__LINE__, u"-5", FALSE, 0},
      {__LINE__, u"0x", TRUE, 0},
      {__LINE__, u"x10", TRUE, 0},    // 'x' counts only after a '0'
      {__LINE__, u"\t0x10", FALSE, 0},  // a tab makes the text decimal
      {__LINE__, u"\t12", FALSE, 12},
      {__LINE__, u"18446744073709551615", FALSE, 0xFFFFFFFFFFFFFFFF},
      {__LINE__, u"18446744073709551616", FALSE, 0xFFFFFFFFFFFFFFFF},
      {__LINE__, u"0xFFFFFFFFFFFFFFFF", TRUE, 0xFFFFFFFFFFFFFFFF},
      {__LINE__, u"0x10000000000000000", TRUE, 0xFFFFFFFFFFFFFFFF},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    EXPECT_EQ(HasHexPrefix(C.Text), C.Hex);
    EXPECT_EQ(TextToNumber(C.Text), C.Value);
    EXPECT_EQ(TextToNumber64(C.Text), C.Value);
  }
}

}  // namespace

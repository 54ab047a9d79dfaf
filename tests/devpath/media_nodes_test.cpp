// SPDX-License-Identifier: BSD-2-Clause
#include "devpath/node_parsing.h"

#include "tests/devpath/device_path_test_support.h"

namespace {

using MediaNodesTest = DevicePathTest;

#define GUID_TEXT u"12345678-9ABC-DEF0-1122-334455667788"
#define GUID_BYTES 0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88
#define ZERO_GUID 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00

TEST_F(MediaNodesTest, HardDriveNodes) {
  ExpectPaths({
      {__LINE__, u"HD(1,MBR,0x12345678,0x800,0x100000)",
       {0x04, 0x01, 0x2A, 0x00,                          // type, subtype, length 42
        0x01, 0x00, 0x00, 0x00,                          // partition number
        0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // partition start
        0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00,  // partition size
        0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00,  // signature, low 4 bytes used
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // signature, rest
        0x01,                                            // partition format MBR
        0x01,                                            // signature type MBR
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"HD(2,GPT," GUID_TEXT u",0x800,0x100000)",
       {0x04, 0x01, 0x2A, 0x00,                          // type, subtype, length 42
        0x02, 0x00, 0x00, 0x00,                          // partition number
        0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // partition start
        0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00,  // partition size
        GUID_BYTES,                                      // signature
        0x02,                                            // partition format GPT
        0x02,                                            // signature type GUID
        0x7F, 0xFF, 0x04, 0x00}},
      // Only the low 32 bits of an MBR signature count.
      {__LINE__, u"HD(1,MBR,0x123456789,0,0)",
       {0x04, 0x01, 0x2A, 0x00,                          // type, subtype, length 42
        0x01, 0x00, 0x00, 0x00,                          // partition number
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // partition start
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // partition size
        0x89, 0x67, 0x45, 0x23, 0x00, 0x00, 0x00, 0x00,  // signature, low 4 bytes used
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // signature, rest
        0x01,                                            // partition format MBR
        0x01,                                            // signature type MBR
        0x7F, 0xFF, 0x04, 0x00}},
      // A GPT signature that does not read stays zero.
      {__LINE__, u"HD(1,GPT,x,0,0xFFFFFFFFFFFFFFFF)",
       {0x04, 0x01, 0x2A, 0x00,                          // type, subtype, length 42
        0x01, 0x00, 0x00, 0x00,                          // partition number
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // partition start
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // partition size
        ZERO_GUID,                                       // signature
        0x02,                                            // partition format GPT
        0x02,                                            // signature type GUID
        0x7F, 0xFF, 0x04, 0x00}},
      // Words match with letter case only: mbr is the number 0.
      {__LINE__, u"HD(1,mbr,0x12345678,0,0)",
       {0x04, 0x01, 0x2A, 0x00,                          // type, subtype, length 42
        0x01, 0x00, 0x00, 0x00,                          // partition number
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // partition start
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // partition size
        ZERO_GUID,                                       // signature
        0x00,                                            // partition format
        0x00,                                            // signature type
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"HD(1,0x103,x,0,0)",
       {0x04, 0x01, 0x2A, 0x00,                          // type, subtype, length 42
        0x01, 0x00, 0x00, 0x00,                          // partition number
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // partition start
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // partition size
        ZERO_GUID,                                       // signature
        0x00,                                            // partition format
        0x03,                                            // signature type, low byte
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(MediaNodesTest, CdromOffsetAndGuidNodes) {
  ExpectPaths({
      {__LINE__, u"CDROM(2,0x10,0x20)",
       {0x04, 0x02, 0x18, 0x00,                          // type, subtype, length 24
        0x02, 0x00, 0x00, 0x00,                          // boot entry
        0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // partition start
        0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // partition size
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"CDROM(0x100000001,18446744073709551615,)",
       {0x04, 0x02, 0x18, 0x00,                          // type, subtype, length 24
        0x01, 0x00, 0x00, 0x00,                          // boot entry, low 32 bits
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // partition start
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // partition size
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Offset(0x200,0x3FF)",
       {0x04, 0x08, 0x18, 0x00,                          // type, subtype, length 24
        0x00, 0x00, 0x00, 0x00,                          // reserved
        0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // starting offset
        0xFF, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ending offset
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Offset(99999999999999999999,)",
       {0x04, 0x08, 0x18, 0x00,                          // type, subtype, length 24
        0x00, 0x00, 0x00, 0x00,                          // reserved
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // starting offset, overflowed
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ending offset
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Media(" GUID_TEXT u")",
       {0x04, 0x05, 0x14, 0x00,  // type, subtype, length 20
        GUID_BYTES,              // protocol GUID
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"FvFile(" GUID_TEXT u")",
       {0x04, 0x06, 0x14, 0x00,  // type, subtype, length 20
        GUID_BYTES,              // file name GUID
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Fv(" GUID_TEXT u")",
       {0x04, 0x07, 0x14, 0x00,  // type, subtype, length 20
        GUID_BYTES,              // volume name GUID
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Fv({" GUID_TEXT u"})",
       {0x04, 0x07, 0x14, 0x00,  // type, subtype, length 20
        ZERO_GUID,               // a GUID in braces does not read
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"VenMedia(" GUID_TEXT u",0102)",
       {0x04, 0x03, 0x16, 0x00,  // type, subtype, length 22
        GUID_BYTES,              // vendor GUID
        0x01, 0x02,              // data
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"VenMedia(" GUID_TEXT u",1)",
       {0x04, 0x03, 0x15, 0x00,  // type, subtype, length 21
        GUID_BYTES,              // vendor GUID
        0x00,                    // data of an odd digit count, zero
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"MediaPath(5,00112233)",
       {0x04, 0x05, 0x08, 0x00,  // type, subtype, length 8
        0x00, 0x11, 0x22, 0x33,  // data
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(MediaNodesTest, RamDiskNodes) {
  ExpectPaths({
      {__LINE__, u"RamDisk(0x1000,0x1FFF,0x10002," GUID_TEXT u")",
       {0x04, 0x09, 0x26, 0x00,                          // type, subtype, length 38
        0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // start address
        0xFF, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // end address
        GUID_BYTES,                                      // disk type
        0x02, 0x00,                                      // instance, low 16 bits
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"RamDisk(0x1000,0x1FFF,0)",
       {0x04, 0x09, 0x26, 0x00,                          // type, subtype, length 38
        0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // start address
        0xFF, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // end address
        ZERO_GUID,                                       // disk type
        0x00, 0x00,                                      // instance
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"VirtualDisk(0x1000,0x1FFF,1)",
       {0x04, 0x09, 0x26, 0x00,                          // type, subtype, length 38
        0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // start address
        0xFF, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // end address
        0x5A, 0x53, 0xAB, 0x77, 0xFC, 0x45, 0x4B, 0x62,  // disk type, first half
        0x55, 0x60, 0xF7, 0xB2, 0x81, 0xD1, 0xF9, 0x6E,  // disk type, second half
        0x01, 0x00,                                      // instance
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

// Each fixed disk type keyword gives the RAM disk node of its GUID.
TEST_F(MediaNodesTest, FixedDiskTypesMatchRamDiskWithTheirGuid) {
  struct Case {
    int Line;
    const char16_t *Fixed;
    const char16_t *Equivalent;
  };
  const Case Cases[] = {
      {__LINE__, u"VirtualDisk(0x1000,0x1FFF,1)", u"RamDisk(0x1000,0x1FFF,1,77AB535A-45FC-624B-5560-F7B281D1F96E)"},
      {__LINE__, u"VirtualCD(1,2,3)", u"RamDisk(1,2,3,3D5ABD30-4175-87CE-6D64-D2ADE523C4BB)"},
      {__LINE__, u"PersistentVirtualDisk(1,2,3)", u"RamDisk(1,2,3,5CEA02C9-4D07-69D3-269F-4496FBE096F9)"},
      {__LINE__, u"PersistentVirtualCD(1,2,3,x)", u"RamDisk(1,2,3,08018188-42CD-BB48-100F-5387D53DED3D)"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    Bytes Fixed = ConvertedPath(C.Fixed);
    EXPECT_EQ(Fixed.size(), 42u);
    EXPECT_EQ(HexText(Fixed), HexText(ConvertedPath(C.Equivalent)));
  }
}

TEST_F(MediaNodesTest, BbsNodes) {
  ExpectPaths({
      {__LINE__, u"BBS(HD,Disk,0)",
       {0x05, 0x01, 0x0D, 0x00,        // type, subtype, length 13
        0x02, 0x00,                    // device type HD
        0x00, 0x00,                    // status flags
        0x44, 0x69, 0x73, 0x6B, 0x00,  // description
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"BBS(Network,,0x100)",
       {0x05, 0x01, 0x09, 0x00,  // type, subtype, length 9
        0x06, 0x00,              // device type Network
        0x00, 0x01,              // status flags
        0x00,                    // empty description
        0x7F, 0xFF, 0x04, 0x00}},
      // Words match with letter case only: hd is the number 0.
      {__LINE__, u"BBS(hd,x,0)",
       {0x05, 0x01, 0x0A, 0x00,  // type, subtype, length 10
        0x00, 0x00,              // device type
        0x00, 0x00,              // status flags
        0x78, 0x00,              // description
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"BBS(0x10080,\u0141,0x10001)",
       {0x05, 0x01, 0x0A, 0x00,  // type, subtype, length 10
        0x80, 0x00,              // device type, low 16 bits
        0x01, 0x00,              // status flags, low 16 bits
        0x41, 0x00,              // description, low bytes
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"BbsPath(1,0100)",
       {0x05, 0x01, 0x06, 0x00,  // type, subtype, length 6
        0x01, 0x00,              // data
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(MediaNodesTest, BbsDeviceTypeWords) {
  struct Case {
    int Line;
    const char16_t *Text;
    UINT16 DeviceType;
  };
  const Case Cases[] = {
      {__LINE__, u"BBS(Floppy,,)", 1}, {__LINE__, u"BBS(HD,,)", 2},      {__LINE__, u"BBS(CDROM,,)", 3},
      {__LINE__, u"BBS(PCMCIA,,)", 4}, {__LINE__, u"BBS(USB,,)", 5},     {__LINE__, u"BBS(Network,,)", 6},
      {__LINE__, u"BBS(HDD,,)", 0},    {__LINE__, u"BBS( HD,,)", 0},     {__LINE__, u"BBS(7,,)", 7},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    Bytes Path = ConvertedPath(C.Text);
    ASSERT_EQ(Path.size(), 13u);
    EXPECT_EQ(Path[4] | Path[5] << 8, C.DeviceType);
  }
}

TEST_F(MediaNodesTest, NodesBeyondSixteenBitLengthsAreRefused) {
  auto Bbs = [](size_t Characters) { return u"BBS(HD," + std::u16string(Characters, u'd') + u",0)"; };
  auto VenMedia = [](size_t Digits) { return u"VenMedia(," + std::u16string(Digits, u'A') + u")"; };
  ExpectLengthBoundaries({
      {__LINE__, Bbs, 65526, 65535},
      {__LINE__, VenMedia, 2 * 65515, 65535},
  });
}

}  // namespace

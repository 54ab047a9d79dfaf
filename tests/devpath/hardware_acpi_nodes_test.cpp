// SPDX-License-Identifier: BSD-2-Clause
#include "devpath/node_parsing.h"

#include "tests/devpath/device_path_test_support.h"

namespace {

using HardwareAcpiNodesTest = DevicePathTest;

TEST_F(HardwareAcpiNodesTest, HardwareNodes) {
  ExpectPaths({
      {__LINE__, u"HardwarePath(1,0001)",
       {0x01, 0x01, 0x06, 0x00,  // type, subtype, length 6
        0x00, 0x01,              // data
        0x7F, 0xFF, 0x04, 0x00}},
      // An odd last digit is ignored.
      {__LINE__, u"HardwarePath(0x4,123)",
       {0x01, 0x04, 0x05, 0x00,  // type, subtype, length 5
        0x12,                    // data
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Pci(0x1F,0x2)",
       {0x01, 0x01, 0x06, 0x00,  // type, subtype, length 6
        0x02,                    // function
        0x1F,                    // device
        0x7F, 0xFF, 0x04, 0x00}},
      // A number keeps its low byte; text without digits reads 0.
      {__LINE__, u"Pci(300,abc)",
       {0x01, 0x01, 0x06, 0x00,  // type, subtype, length 6
        0x00,                    // function
        0x2C,                    // device 300 modulo 256
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Pci()",
       {0x01, 0x01, 0x06, 0x00,  // type, subtype, length 6
        0x00,                    // function
        0x00,                    // device
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"PcCard(300)",
       {0x01, 0x02, 0x05, 0x00,  // type, subtype, length 5
        0x2C,                    // function number 300 modulo 256
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"PcCard(0x7)",
       {0x01, 0x02, 0x05, 0x00,  // type, subtype, length 5
        0x07,                    // function number
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"MemoryMapped(11,0x1000,0x1FFF)",
       {0x01, 0x03, 0x18, 0x00,                          // type, subtype, length 24
        0x0B, 0x00, 0x00, 0x00,                          // memory type
        0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // start address
        0xFF, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // end address
        0x7F, 0xFF, 0x04, 0x00}},
      // The largest decimal address, then one past it, which reads all ones.
      {__LINE__, u"MemoryMapped(0x100000001,18446744073709551614,18446744073709551616)",
       {0x01, 0x03, 0x18, 0x00,                          // type, subtype, length 24
        0x01, 0x00, 0x00, 0x00,                          // memory type, low 32 bits
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // start address
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // end address, overflowed
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Ctrl(0x10)",
       {0x01, 0x05, 0x08, 0x00,  // type, subtype, length 8
        0x10, 0x00, 0x00, 0x00,  // controller number
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Ctrl(4294967297)",
       {0x01, 0x05, 0x08, 0x00,  // type, subtype, length 8
        0x01, 0x00, 0x00, 0x00,  // controller number, low 32 bits
        0x7F, 0xFF, 0x04, 0x00}},
      // The base address is hexadecimal with or without 0x.
      {__LINE__, u"BMC(1,1000)",
       {0x01, 0x06, 0x0D, 0x00,                          // type, subtype, length 13
        0x01,                                            // interface type
        0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // base address
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"BMC(0x102,0x1F)",
       {0x01, 0x06, 0x0D, 0x00,                          // type, subtype, length 13
        0x02,                                            // interface type, low byte
        0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // base address
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

constexpr const char16_t *GuidText = u"12345678-9ABC-DEF0-1122-334455667788";
#define GUID_BYTES 0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88

TEST_F(HardwareAcpiNodesTest, VendorHardwareNodes) {
  std::u16string Guid(GuidText);
  std::u16string Even = u"VenHw(" + Guid + u",0102)";
  std::u16string Odd = u"VenHw(" + Guid + u",123)";
  std::u16string NoData = u"VenHw(" + Guid + u")";
  ExpectPaths({
      {__LINE__, Even.c_str(),
       {0x01, 0x04, 0x16, 0x00,  // type, subtype, length 22
        GUID_BYTES,              // vendor GUID
        0x01, 0x02,              // data
        0x7F, 0xFF, 0x04, 0x00}},
      // A lone last digit counts as a byte, and the whole data stays zero.
      {__LINE__, Odd.c_str(),
       {0x01, 0x04, 0x16, 0x00,  // type, subtype, length 22
        GUID_BYTES,              // vendor GUID
        0x00, 0x00,              // data, rejected
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, NoData.c_str(),
       {0x01, 0x04, 0x14, 0x00,  // type, subtype, length 20
        GUID_BYTES,              // vendor GUID
        0x7F, 0xFF, 0x04, 0x00}},
      // A GUID that does not read leaves its field zero; the data is stored.
      {__LINE__, u"VenHw(12345678-9ABC,0102)",
       {0x01, 0x04, 0x16, 0x00,                                                                          // header
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // GUID
        0x01, 0x02,                                                                                      // data
        0x7F, 0xFF, 0x04, 0x00}},
      // A non-digit in the data leaves it zero.
      {__LINE__, u"VenHw(,01G2)",
       {0x01, 0x04, 0x16, 0x00,                                                                          // header
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // GUID
        0x00, 0x00,                                                                                      // data
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(HardwareAcpiNodesTest, AcpiNodes) {
  ExpectPaths({
      {__LINE__, u"AcpiPath(3,01000000)",
       {0x02, 0x03, 0x08, 0x00,  // type, subtype, length 8
        0x01, 0x00, 0x00, 0x00,  // data
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Acpi(PNP0A03,0)",
       {0x02, 0x01, 0x0C, 0x00,  // type, subtype, length 12
        0xD0, 0x41, 0x03, 0x0A,  // HID PNP0A03
        0x00, 0x00, 0x00, 0x00,  // UID
        0x7F, 0xFF, 0x04, 0x00}},
      // The letters are read by their low 5 bits, so case does not matter.
      {__LINE__, u"Acpi(pnp0a03,1)",
       {0x02, 0x01, 0x0C, 0x00,  // type, subtype, length 12
        0xD0, 0x41, 0x03, 0x0A,  // HID PNP0A03
        0x01, 0x00, 0x00, 0x00,  // UID
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Acpi(PNP0A03)",
       {0x02, 0x01, 0x0C, 0x00,  // type, subtype, length 12
        0xD0, 0x41, 0x03, 0x0A,  // HID PNP0A03
        0x00, 0x00, 0x00, 0x00,  // UID
        0x7F, 0xFF, 0x04, 0x00}},
      // A HID written as a number is an identifier text all the same:
      // letters '0', 'x', '0' and the hexadecimal part A0341D0.
      {__LINE__, u"Acpi(0x0A0341D0,0xFFFFFFFF)",
       {0x02, 0x01, 0x0C, 0x00,  // type, subtype, length 12
        0x10, 0x43, 0xD0, 0x41,  // HID 0x41D04310
        0xFF, 0xFF, 0xFF, 0xFF,  // UID
        0x7F, 0xFF, 0x04, 0x00}},
      // Missing letters count 0 and leave no hexadecimal part.
      {__LINE__, u"Acpi(AB,1)",
       {0x02, 0x01, 0x0C, 0x00,  // type, subtype, length 12
        0x40, 0x04, 0x00, 0x00,  // HID: A and B only
        0x01, 0x00, 0x00, 0x00,  // UID
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Acpi()",
       {0x02, 0x01, 0x0C, 0x00,  // type, subtype, length 12
        0x00, 0x00, 0x00, 0x00,  // HID of the empty text
        0x00, 0x00, 0x00, 0x00,  // UID
        0x7F, 0xFF, 0x04, 0x00}},
      // Only the low 16 bits of the product number count.
      {__LINE__, u"Acpi(PNP12345,0)",
       {0x02, 0x01, 0x0C, 0x00,  // type, subtype, length 12
        0xD0, 0x41, 0x45, 0x23,  // HID PNP2345
        0x00, 0x00, 0x00, 0x00,  // UID
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(HardwareAcpiNodesTest, FixedHidAcpiNodes) {
  ExpectPaths({
      {__LINE__, u"PciRoot(0)",
       {0x02, 0x01, 0x0C, 0x00,  // type, subtype, length 12
        0xD0, 0x41, 0x03, 0x0A,  // HID PNP0A03
        0x00, 0x00, 0x00, 0x00,  // UID
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"PcieRoot(0x10)",
       {0x02, 0x01, 0x0C, 0x00,  // type, subtype, length 12
        0xD0, 0x41, 0x08, 0x0A,  // HID PNP0A08
        0x10, 0x00, 0x00, 0x00,  // UID
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Floppy(4294967298)",
       {0x02, 0x01, 0x0C, 0x00,  // type, subtype, length 12
        0xD0, 0x41, 0x04, 0x06,  // HID PNP0604
        0x02, 0x00, 0x00, 0x00,  // UID, low 32 bits
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Keyboard()",
       {0x02, 0x01, 0x0C, 0x00,  // type, subtype, length 12
        0xD0, 0x41, 0x01, 0x03,  // HID PNP0301
        0x00, 0x00, 0x00, 0x00,  // UID
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"Serial(1)",
       {0x02, 0x01, 0x0C, 0x00,  // type, subtype, length 12
        0xD0, 0x41, 0x01, 0x05,  // HID PNP0501
        0x01, 0x00, 0x00, 0x00,  // UID
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"ParallelPort(x)",
       {0x02, 0x01, 0x0C, 0x00,  // type, subtype, length 12
        0xD0, 0x41, 0x01, 0x04,  // HID PNP0401
        0x00, 0x00, 0x00, 0x00,  // UID of a text without digits
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(HardwareAcpiNodesTest, ExpandedAcpiNodes) {
  ExpectPaths({
      // The strings come in text order HID, CID, UID and in node order HID, UID, CID.
      {__LINE__, u"AcpiEx(PNP0A03,PNP0A08,5,H,C,U)",
       {0x02, 0x02, 0x16, 0x00,  // type, subtype, length 22
        0xD0, 0x41, 0x03, 0x0A,  // HID
        0x05, 0x00, 0x00, 0x00,  // UID
        0xD0, 0x41, 0x08, 0x0A,  // CID
        0x48, 0x00,              // HID string
        0x55, 0x00,              // UID string
        0x43, 0x00,              // CID string
        0x7F, 0xFF, 0x04, 0x00}},
      // Characters keep their low byte.
      {__LINE__, u"AcpiEx(PNP0A03,,0,\u0141b,,)",
       {0x02, 0x02, 0x15, 0x00,  // type, subtype, length 21
        0xD0, 0x41, 0x03, 0x0A,  // HID
        0x00, 0x00, 0x00, 0x00,  // UID
        0x00, 0x00, 0x00, 0x00,  // CID of the empty text
        0x41, 0x62, 0x00,        // HID string
        0x00,                    // UID string
        0x00,                    // CID string
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"AcpiExp(PNP0A03,0,abc)",
       {0x02, 0x02, 0x16, 0x00,     // type, subtype, length 22
        0xD0, 0x41, 0x03, 0x0A,     // HID
        0x00, 0x00, 0x00, 0x00,     // UID
        0x00, 0x00, 0x00, 0x00,     // CID: 0 stands for none
        0x00,                       // HID string
        0x61, 0x62, 0x63, 0x00,     // UID string
        0x00,                       // CID string
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"AcpiExp(PNP0A03,PNP0A08,)",
       {0x02, 0x02, 0x13, 0x00,  // type, subtype, length 19
        0xD0, 0x41, 0x03, 0x0A,  // HID
        0x00, 0x00, 0x00, 0x00,  // UID
        0xD0, 0x41, 0x08, 0x0A,  // CID
        0x00,                    // HID string
        0x00,                    // UID string
        0x00,                    // CID string
        0x7F, 0xFF, 0x04, 0x00}},
      // Only a CID that begins with '0' or is empty stands for none.
      {__LINE__, u"AcpiExp(PNP0A03,x,)",
       {0x02, 0x02, 0x13, 0x00,  // type, subtype, length 19
        0xD0, 0x41, 0x03, 0x0A,  // HID
        0x00, 0x00, 0x00, 0x00,  // UID
        0x00, 0x60, 0x00, 0x00,  // CID: the letter x alone
        0x00,                    // HID string
        0x00,                    // UID string
        0x00,                    // CID string
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(HardwareAcpiNodesTest, AdrNodes) {
  ExpectPaths({
      {__LINE__, u"AcpiAdr(1,2,3)",
       {0x02, 0x03, 0x10, 0x00,  // type, subtype, length 16
        0x01, 0x00, 0x00, 0x00,  // first value
        0x02, 0x00, 0x00, 0x00,  // second value
        0x03, 0x00, 0x00, 0x00,  // third value
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"AcpiAdr()",
       {0x02, 0x03, 0x08, 0x00,  // type, subtype, length 8
        0x00, 0x00, 0x00, 0x00,  // the one value
        0x7F, 0xFF, 0x04, 0x00}},
      // The list ends at the first empty parameter.
      {__LINE__, u"AcpiAdr(1,,3)",
       {0x02, 0x03, 0x08, 0x00,  // type, subtype, length 8
        0x01, 0x00, 0x00, 0x00,  // first value
        0x7F, 0xFF, 0x04, 0x00}},
      {__LINE__, u"AcpiAdr(0x1FFFFFFFF,x,)",
       {0x02, 0x03, 0x0C, 0x00,  // type, subtype, length 12
        0xFF, 0xFF, 0xFF, 0xFF,  // first value, low 32 bits
        0x00, 0x00, 0x00, 0x00,  // second value, no digits
        0x7F, 0xFF, 0x04, 0x00}},
  });
}

TEST_F(HardwareAcpiNodesTest, NodesBeyondSixteenBitLengthsAreRefused) {
  auto AdrValues = [](size_t Count) {
    std::u16string Text = u"AcpiAdr(";
    for (size_t Index = 0; Index < Count; ++Index) Text += Index == 0 ? u"1" : u",1";
    return Text + u")";
  };
  auto AcpiEx = [](size_t Characters) {
    return u"AcpiEx(PNP0A03,,0," + std::u16string(Characters, u'a') + u",,)";
  };
  auto VenHw = [](size_t Digits) { return u"VenHw(," + std::u16string(Digits, u'0') + u")"; };
  ExpectLengthBoundaries({
      {__LINE__, AdrValues, 16382, 65532},
      {__LINE__, AcpiEx, 65516, 65535},
      // A lone last digit counts as a whole byte.
      {__LINE__, VenHw, 2 * 65515, 65535},
  });
}

TEST_F(HardwareAcpiNodesTest, EisaIdReadsNoFurtherThanTheText) {
  struct Case {
    int Line;
    const char16_t *Text;
    UINT32 Expected;
  };
  const Case Cases[] = {
      {__LINE__, u"PNP0A03", 0x0A0341D0}, {__LINE__, u"PNP0501", 0x050141D0},
      {__LINE__, u"PNP", 0x000041D0},     {__LINE__, u"P", 0x00004000},
      {__LINE__, u"", 0},                 {__LINE__, u"PNP0x1234", 0x123441D0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    // Exactly the text and its NUL, so a read past it is caught.
    std::vector<CHAR16> Exact(C.Text, C.Text + std::char_traits<char16_t>::length(C.Text) + 1);
    EXPECT_EQ(ParseEisaIdText(Exact.data()), C.Expected);
  }
}

}  // namespace

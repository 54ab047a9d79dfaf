// SPDX-License-Identifier: BSD-2-Clause
#include "devpath/node_parsing.h"

#include <string>

#include "tests/devpath/device_path_test_support.h"

namespace {

// The longest serial number whose node still fits the 16-bit length: 10 + 2n <= 65535.
constexpr size_t LongestSerial = 32762;

using UsbNodeTest = DevicePathTest;

TEST_F(UsbNodeTest, UsbClassNodes) {
  ExpectPaths({
      {__LINE__, u"UsbClass(0x0781,0x5567,8,6,0x50)",
       {
           0x03, 0x0F, 0x0B, 0x00,  // messaging, USB class, length 11
           0x81, 0x07,              // vendor id 0x0781
           0x67, 0x55,              // product id 0x5567
           0x08,                    // class
           0x06,                    // subclass
           0x50,                    // protocol
           0x7F, 0xFF, 0x04, 0x00,  // end of path
       }},
      // Empty parameters match anything: all ones in the width of the field.
      {__LINE__, u"UsbClass()",
       {
           0x03, 0x0F, 0x0B, 0x00,  // messaging, USB class, length 11
           0xFF, 0xFF,              // any vendor
           0xFF, 0xFF,              // any product
           0xFF,                    // any class
           0xFF,                    // any subclass
           0xFF,                    // any protocol
           0x7F, 0xFF, 0x04, 0x00,  // end of path
       }},
      // A written 0 stays 0.
      {__LINE__, u"UsbClass(0,0,0,0,0)",
       {
           0x03, 0x0F, 0x0B, 0x00,  // messaging, USB class, length 11
           0x00, 0x00,              // vendor id 0
           0x00, 0x00,              // product id 0
           0x00,                    // class 0
           0x00,                    // subclass 0
           0x00,                    // protocol 0
           0x7F, 0xFF, 0x04, 0x00,  // end of path
       }},
      // Numbers keep their low-order bits; a blank is text, not an empty parameter.
      {__LINE__, u"UsbClass(0x12345,,0x1FF, ,258)",
       {
           0x03, 0x0F, 0x0B, 0x00,  // messaging, USB class, length 11
           0x45, 0x23,              // vendor id 0x12345 cut to 16 bits
           0xFF, 0xFF,              // product id left out
           0xFF,                    // class 0x1FF cut to 8 bits
           0x00,                    // subclass " " reads 0
           0x02,                    // protocol 258 cut to 8 bits
           0x7F, 0xFF, 0x04, 0x00,  // end of path
       }},
      {__LINE__, u"UsbHID(5,6,1,2)",
       {
           0x03, 0x0F, 0x0B, 0x00,  // messaging, USB class, length 11
           0x05, 0x00,              // vendor id 5
           0x06, 0x00,              // product id 6
           0x03,                    // class HID, fixed
           0x01,                    // subclass from the third parameter
           0x02,                    // protocol
           0x7F, 0xFF, 0x04, 0x00,  // end of path
       }},
      // The third parameter of a class keyword is the subclass.
      {__LINE__, u"UsbMassStorage(1,2,0x50)",
       {
           0x03, 0x0F, 0x0B, 0x00,  // messaging, USB class, length 11
           0x01, 0x00,              // vendor id 1
           0x02, 0x00,              // product id 2
           0x08,                    // class mass storage, fixed
           0x50,                    // subclass
           0xFF,                    // protocol left out
           0x7F, 0xFF, 0x04, 0x00,  // end of path
       }},
      // Class and subclass fixed; a fourth parameter is ignored.
      {__LINE__, u"UsbDeviceFirmwareUpdate(1,2,3,4)",
       {
           0x03, 0x0F, 0x0B, 0x00,  // messaging, USB class, length 11
           0x01, 0x00,              // vendor id 1
           0x02, 0x00,              // product id 2
           0xFE,                    // class 0xFE, fixed
           0x01,                    // subclass firmware update
           0x03,                    // protocol from the third parameter
           0x7F, 0xFF, 0x04, 0x00,  // end of path
       }},
  });
}

TEST_F(UsbNodeTest, EachClassKeywordFixesItsClassCodes) {
  struct Case {
    int Line;
    const CHAR16 *Keyword;
    UINT8 Class;
    UINT8 SubClass;
    UINT8 Protocol;
  };
  // Every keyword gets the same parameters 0x10,0x20,0x30,0x40,0x50.
  const Case Cases[] = {
      {__LINE__, u"UsbClass", 0x30, 0x40, 0x50},
      {__LINE__, u"UsbAudio", 0x01, 0x30, 0x40},
      {__LINE__, u"UsbCDCControl", 0x02, 0x30, 0x40},
      {__LINE__, u"UsbHID", 0x03, 0x30, 0x40},
      {__LINE__, u"UsbImage", 0x06, 0x30, 0x40},
      {__LINE__, u"UsbPrinter", 0x07, 0x30, 0x40},
      {__LINE__, u"UsbMassStorage", 0x08, 0x30, 0x40},
      {__LINE__, u"UsbHub", 0x09, 0x30, 0x40},
      {__LINE__, u"UsbCDCData", 0x0A, 0x30, 0x40},
      {__LINE__, u"UsbSmartCard", 0x0B, 0x30, 0x40},
      {__LINE__, u"UsbVideo", 0x0E, 0x30, 0x40},
      {__LINE__, u"UsbDiagnostic", 0xDC, 0x30, 0x40},
      {__LINE__, u"UsbWireless", 0xE0, 0x30, 0x40},
      {__LINE__, u"UsbDeviceFirmwareUpdate", 0xFE, 0x01, 0x30},
      {__LINE__, u"UsbIrdaBridge", 0xFE, 0x02, 0x30},
      {__LINE__, u"UsbTestAndMeasurement", 0xFE, 0x03, 0x30},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    const std::u16string Text = std::u16string(C.Keyword) + u"(0x10,0x20,0x30,0x40,0x50)";
    EFI_DEVICE_PATH_PROTOCOL *Node = nullptr;
    ASSERT_EQ(ConvertTextToDeviceNode(Text.c_str(), &Node), EFI_SUCCESS);
    ASSERT_NE(Node, nullptr);
    const Bytes Built = NodeBytesOf(Node);
    FreeBuffer(Node);
    EXPECT_EQ(HexText(Built), HexText({0x03, 0x0F, 0x0B, 0x00, 0x10, 0x00, 0x20, 0x00, C.Class, C.SubClass, C.Protocol}));
  }
}

TEST_F(UsbNodeTest, ClassKeywordsGoWithLetterCase) {
  // UsbHid is no keyword (UsbHID is): the text is a file name.
  ExpectPaths({
      {__LINE__, u"UsbHid(1)",
       {
           0x04, 0x04, 0x18, 0x00,  // media, file path, length 24
           'U', 0, 's', 0, 'b', 0,  // the text unchanged
           'H', 0, 'i', 0, 'd', 0,  //
           '(', 0, '1', 0, ')', 0,  //
           0x00, 0x00,              // NUL
           0x7F, 0xFF, 0x04, 0x00,  // end of path
       }},
  });
}

TEST_F(UsbNodeTest, UsbWwidNodes) {
  ExpectPaths({
      {__LINE__, u"UsbWwid(0x0781,0x5567,3,AB)",
       {
           0x03, 0x10, 0x0E, 0x00,  // messaging, USB WWID, length 14
           0x03, 0x00,              // interface number, the third parameter
           0x81, 0x07,              // vendor id, the first
           0x67, 0x55,              // product id, the second
           'A', 0x00, 'B', 0x00,    // serial number, no terminator
           0x7F, 0xFF, 0x04, 0x00,  // end of path
       }},
      // Enclosing quotes are dropped.
      {__LINE__, u"UsbWwid(0x0781,0x5567,3,\"AB\")",
       {
           0x03, 0x10, 0x0E, 0x00,  // messaging, USB WWID, length 14
           0x03, 0x00,              // interface number
           0x81, 0x07,              // vendor id
           0x67, 0x55,              // product id
           'A', 0x00, 'B', 0x00,    // serial number without its quotes
           0x7F, 0xFF, 0x04, 0x00,  // end of path
       }},
      // Numbers keep their low 16 bits; characters are copied whole, blanks included.
      {__LINE__, u"UsbWwid(0x12345,70000,0x1FFFF, \u00E9\u4E2D)",
       {
           0x03, 0x10, 0x10, 0x00,  // messaging, USB WWID, length 16
           0xFF, 0xFF,              // interface number 0x1FFFF cut to 16 bits
           0x45, 0x23,              // vendor id 0x12345 cut
           0x70, 0x11,              // product id 70000 = 0x11170 cut
           ' ', 0x00,               // serial number: the blank
           0xE9, 0x00,              // U+00E9
           0x2D, 0x4E,              // U+4E2D
           0x7F, 0xFF, 0x04, 0x00,  // end of path
       }},
      // No serial number at all.
      {__LINE__, u"UsbWwid()",
       {
           0x03, 0x10, 0x0A, 0x00,  // messaging, USB WWID, length 10
           0x00, 0x00,              // interface number
           0x00, 0x00,              // vendor id
           0x00, 0x00,              // product id
           0x7F, 0xFF, 0x04, 0x00,  // end of path
       }},
  });
}

TEST_F(UsbNodeTest, SerialNumberQuotes) {
  struct Case {
    int Line;
    const CHAR16 *Text;
    std::u16string Serial;
  };
  const Case Cases[] = {
      {__LINE__, u"UsbWwid(1,2,3,AB)", u"AB"},
      {__LINE__, u"UsbWwid(1,2,3,\"AB\")", u"AB"},
      {__LINE__, u"UsbWwid(1,2,3,)", u""},
      {__LINE__, u"UsbWwid(1,2,3,\"\")", u""},
      // A single quote character encloses nothing and stays.
      {__LINE__, u"UsbWwid(1,2,3,\")", u"\""},
      {__LINE__, u"UsbWwid(1,2,3,\"AB)", u"\"AB"},
      {__LINE__, u"UsbWwid(1,2,3,AB\")", u"AB\""},
      {__LINE__, u"UsbWwid(1,2,3,\"\"\")", u"\""},
      {__LINE__, u"UsbWwid(1,2,3, \"AB\")", u" \"AB\""},
      // A comma ends the parameter even inside quotes.
      {__LINE__, u"UsbWwid(1,2,3,\"A,B\")", u"\"A"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    const Bytes Path = ConvertedPath(C.Text);
    ASSERT_EQ(Path.size(), 10 + 2 * C.Serial.size() + 4);
    EXPECT_EQ(ReadLittleEndian(Path, 2, 2), 10 + 2 * C.Serial.size());
    EXPECT_EQ(ReadLittleEndian(Path, 4, 6), 0x000200010003u);  // interface 3, vendor 1, product 2
    for (size_t Index = 0; Index < C.Serial.size(); ++Index) {
      EXPECT_EQ(ReadLittleEndian(Path, 10 + 2 * Index, 2), C.Serial[Index]) << Index;
    }
  }
}

// A serial number too long for the 16-bit length is refused, never shortened.
TEST_F(UsbNodeTest, SerialNumberUpToTheLongestNode) {
  auto Wwid = [](const char16_t *Before, const char16_t *After) {
    return [Before, After](size_t Count) {
      return u"UsbWwid(1,2,3," + std::u16string(Before) + std::u16string(Count, u'S') + After + u")";
    };
  };
  auto SerialIsAllS = [](const Bytes &Node) {
    EXPECT_EQ(ReadLittleEndian(Node, 10, 2), u'S');
    EXPECT_EQ(ReadLittleEndian(Node, Node.size() - 2, 2), u'S');
  };
  ExpectLengthBoundaries({
      {__LINE__, Wwid(u"", u""), LongestSerial, 65534, SerialIsAllS},
      // The quotes do not count.
      {__LINE__, Wwid(u"\"", u"\""), LongestSerial, 65534, SerialIsAllS},
      // An opening quote alone is kept and counts.
      {__LINE__, Wwid(u"\"", u""), LongestSerial - 1, 65534},
  });
}

TEST_F(UsbNodeTest, ParsersReadNoFurtherThanTheirText) {
  ExpectParsedNodes(MESSAGING_DEVICE_PATH, {
      {__LINE__, u"UsbClass", u"", 11},
      {__LINE__, u"UsbClass", u"1,2,3", 11},
      {__LINE__, u"UsbTestAndMeasurement", u"1,2", 11},
      {__LINE__, u"UsbWwid", u"", 10},
      {__LINE__, u"UsbWwid", u"1,2,3,\"", 12},
      {__LINE__, u"UsbWwid", u"1,2,3,\"A", 14},
      {__LINE__, u"UsbWwid", u"1,2,3,\"A\"", 12},
  });
}

TEST_F(UsbNodeTest, UsbDevicePaths) {
  ExpectPaths({
      {__LINE__, u"PciRoot(0)/Pci(0x14,0)/UsbMassStorage(0x0781,,6,0x50)",
       {
           0x02, 0x01, 0x0C, 0x00,  // ACPI, ACPI, length 12
           0xD0, 0x41, 0x03, 0x0A,  // HID PNP0A03
           0x00, 0x00, 0x00, 0x00,  // UID 0
           0x01, 0x01, 0x06, 0x00,  // hardware, PCI, length 6
           0x00,                    // function 0
           0x14,                    // device 0x14
           0x03, 0x0F, 0x0B, 0x00,  // messaging, USB class, length 11
           0x81, 0x07,              // vendor id 0x0781
           0xFF, 0xFF,              // any product
           0x08,                    // class mass storage
           0x06,                    // subclass SCSI
           0x50,                    // protocol bulk-only
           0x7F, 0xFF, 0x04, 0x00,  // end of path
       }},
      // Two instances: a keyboard by class, a device by serial number.
      {__LINE__, u"Pci(0x14,0)/UsbHID(,,1,1),Pci(0x14,0)/UsbWwid(0x0781,0x5567,0,\"4C5\")",
       {
           0x01, 0x01, 0x06, 0x00,  // hardware, PCI, length 6
           0x00,                    // function 0
           0x14,                    // device 0x14
           0x03, 0x0F, 0x0B, 0x00,  // messaging, USB class, length 11
           0xFF, 0xFF,              // any vendor
           0xFF, 0xFF,              // any product
           0x03,                    // class HID
           0x01,                    // subclass boot interface
           0x01,                    // protocol keyboard
           0x7F, 0x01, 0x04, 0x00,  // end of instance
           0x01, 0x01, 0x06, 0x00,  // hardware, PCI, length 6
           0x00,                    // function 0
           0x14,                    // device 0x14
           0x03, 0x10, 0x10, 0x00,  // messaging, USB WWID, length 16
           0x00, 0x00,              // interface number 0
           0x81, 0x07,              // vendor id 0x0781
           0x67, 0x55,              // product id 0x5567
           '4', 0x00, 'C', 0x00,    // serial number
           '5', 0x00,               // serial number
           0x7F, 0xFF, 0x04, 0x00,  // end of path
       }},
  });
}

TEST_F(UsbNodeTest, AllocationFailureAnywhereGivesNullAndLeaksNothing) {
  const CHAR16 *Text =
      u"PciRoot(0)/Pci(0x14,0)/UsbClass(1,2,3,4,5)/UsbAudio(1,2,3,4)/UsbTestAndMeasurement(1,2,3),"
      u"Pci(0x14,0)/UsbWwid(1,2,3,\"serial\")/UsbHub()";
  ExpectAllocationFailuresGiveNull(Text, 11);
}

}  // namespace

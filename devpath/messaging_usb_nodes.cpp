// Messaging (type 3) nodes that match a USB device: the USB class node, which
// every class keyword builds from its own template, and the USB WWID node.
#include "devpath/messaging_usb_nodes.h"

#include "support/text_limits.h"
#include "support/text_readers.h"

namespace {

// Builds the device path nodes that match USB devices, by class codes or by a serial number. The
// class keywords differ only in the constant template they pass to one shared parser, which
// creates the node and then takes parameters from the text one by one; a class or subclass that
// the template fixes takes none, so later parameters move up. The WWID parser works the other way
// round: it cuts its parameters first, because the serial number decides the node's length.
constexpr UINT8 MSG_USB_CLASS_DP = 0x0F;
constexpr UINT8 MSG_USB_WWID_DP = 0x10;

// 4 header bytes, two each for vendor and product, and one each for class, subclass and protocol.
constexpr UINT64 UsbClassNodeLength = 11;
constexpr UINT64 UsbWwidHeaderLength = 10;  // the node without its serial number

// Each row reads: class from text, fixed class, subclass from text, fixed subclass. A value that
// follows a TRUE is never stored, so the 0 there has no meaning.
constexpr UsbClassTemplate UsbClassAnyClass = {TRUE, 0, TRUE, 0};
constexpr UsbClassTemplate UsbAudioClass = {FALSE, 0x01, TRUE, 0};
constexpr UsbClassTemplate UsbCdcControlClass = {FALSE, 0x02, TRUE, 0};
constexpr UsbClassTemplate UsbHidClass = {FALSE, 0x03, TRUE, 0};
constexpr UsbClassTemplate UsbImageClass = {FALSE, 0x06, TRUE, 0};
constexpr UsbClassTemplate UsbPrinterClass = {FALSE, 0x07, TRUE, 0};
constexpr UsbClassTemplate UsbMassStorageClass = {FALSE, 0x08, TRUE, 0};
constexpr UsbClassTemplate UsbHubClass = {FALSE, 0x09, TRUE, 0};
constexpr UsbClassTemplate UsbCdcDataClass = {FALSE, 0x0A, TRUE, 0};
constexpr UsbClassTemplate UsbSmartCardClass = {FALSE, 0x0B, TRUE, 0};
constexpr UsbClassTemplate UsbVideoClass = {FALSE, 0x0E, TRUE, 0};
constexpr UsbClassTemplate UsbDiagnosticClass = {FALSE, 0xDC, TRUE, 0};
constexpr UsbClassTemplate UsbWirelessClass = {FALSE, 0xE0, TRUE, 0};
// These three share class 0xFE and differ by subclass, so both are fixed and the text gives only
// vendor, product and protocol.
constexpr UsbClassTemplate UsbDeviceFirmwareUpdateClass = {FALSE, 0xFE, FALSE, 0x01};
constexpr UsbClassTemplate UsbIrdaBridgeClass = {FALSE, 0xFE, FALSE, 0x02};
constexpr UsbClassTemplate UsbTestAndMeasurementClass = {FALSE, 0xFE, FALSE, 0x03};

// An empty parameter matches any value, which the node writes as all ones.
VOID StoreClassField(EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, UINTN Width, const CHAR16 *Text) {
  // The write keeps the low Width bytes of the 64 ones: an empty vendor is stored as 0xFFFF, an
  // empty class as 0xFF. A number too wide is cut the same way, 0x12345 to 0x2345 in two bytes.
  UINT64 Value = Text[0] == 0 ? ~0ULL : TextToNumber(Text);
  WriteLittleEndian(Node, Offset, Value, Width);
}

// The class or subclass: from the next parameter, or the template's value.
VOID StoreClassCode(EFI_DEVICE_PATH_PROTOCOL *Node, UINTN Offset, BOOLEAN FromText, UINT8 Fixed, CHAR16 **Cursor) {
  if (FromText) {
    StoreClassField(Node, Offset, 1, NextParameter(Cursor));
  } else {
    WriteUint8(Node, Offset, Fixed);
  }
}

}  // namespace

EFI_STATUS ParseUsbClassNode(CHAR16 *Text, const UsbClassTemplate &Template, EFI_DEVICE_PATH_PROTOCOL **Node) {
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, UsbClassNodeLength, Node);
  if (EFI_ERROR(Status)) return Status;
  StoreClassField(*Node, 4, 2, NextParameter(&Text));
  StoreClassField(*Node, 6, 2, NextParameter(&Text));
  // Which parameter lands here depends on the template. For UsbClass the third is the class and
  // the fourth the subclass; for UsbAudio the third is the subclass; for UsbDeviceFirmwareUpdate
  // the third is left for the protocol below.
  StoreClassCode(*Node, 8, Template.ClassFromText, Template.Class, &Text);
  StoreClassCode(*Node, 9, Template.SubClassFromText, Template.SubClass, &Text);
  StoreClassField(*Node, 10, 1, NextParameter(&Text));
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbClassKeywordNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbClassAnyClass, Node);
}

EFI_STATUS ParseUsbAudioNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbAudioClass, Node);
}

EFI_STATUS ParseUsbCdcControlNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbCdcControlClass, Node);
}

EFI_STATUS ParseUsbHidNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbHidClass, Node);
}

EFI_STATUS ParseUsbImageNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbImageClass, Node);
}

EFI_STATUS ParseUsbPrinterNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbPrinterClass, Node);
}

EFI_STATUS ParseUsbMassStorageNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbMassStorageClass, Node);
}

EFI_STATUS ParseUsbHubNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbHubClass, Node);
}

EFI_STATUS ParseUsbCdcDataNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbCdcDataClass, Node);
}

EFI_STATUS ParseUsbSmartCardNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbSmartCardClass, Node);
}

EFI_STATUS ParseUsbVideoNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbVideoClass, Node);
}

EFI_STATUS ParseUsbDiagnosticNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbDiagnosticClass, Node);
}

EFI_STATUS ParseUsbWirelessNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbWirelessClass, Node);
}

EFI_STATUS ParseUsbDeviceFirmwareUpdateNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbDeviceFirmwareUpdateClass, Node);
}

EFI_STATUS ParseUsbIrdaBridgeNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbIrdaBridgeClass, Node);
}

EFI_STATUS ParseUsbTestAndMeasurementNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseUsbClassNode(Text, UsbTestAndMeasurementClass, Node);
}

EFI_STATUS ParseUsbWwidNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *VendorId = NextParameter(&Text);
  CHAR16 *ProductId = NextParameter(&Text);
  CHAR16 *InterfaceNumber = NextParameter(&Text);
  CHAR16 *Serial = NextParameter(&Text);
  // A text too long to count makes a node too long, which is refused below.
  UINT64 Count = BoundedTextLength(Serial, MaxTextLength);
  // A lone quote has a Count of 1 and is both first and last character; the lower bound keeps it
  // as text and keeps the subtraction from wrapping round. A quoted ABC goes from 5 characters to
  // 3, and a bare pair of quotes leaves a 10-byte node.
  if (Count >= 2 && Serial[0] == u'"' && Serial[Count - 1] == u'"') {
    ++Serial;
    Count -= 2;
  }
  // A serial number too long for the 16-bit length is refused, not shortened.
  EFI_STATUS Status =
      CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_USB_WWID_DP, UsbWwidHeaderLength + 2 * Count, Node);
  if (EFI_ERROR(Status)) return Status;
  // The node stores the interface before vendor and product, while the text puts it third.
  WriteUint16(*Node, 4, TextToNumber(InterfaceNumber));
  WriteUint16(*Node, 6, TextToNumber(VendorId));
  WriteUint16(*Node, 8, TextToNumber(ProductId));
  // Three characters fill bytes 10 to 15 of a 16-byte node; with no terminator, the node length
  // alone marks the end.
  WriteWideText(*Node, UsbWwidHeaderLength, Serial, Count);
  return EFI_SUCCESS;
}

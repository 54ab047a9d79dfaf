// Parsers of the Messaging (type 3) keywords that match a USB device by its
// class codes or its world wide identifier. Every parser is a NodeParser (see
// device_path_text.h) and returns
//   EFI_SUCCESS            *Node is the new node
//   EFI_OUT_OF_RESOURCES   the node could not be allocated; *Node is null
// and "UsbWwid" also
//   EFI_BAD_BUFFER_SIZE    its serial number would make the node longer than
//                          65535 bytes; *Node is null (it is never shortened)
#pragma once

#include "devpath/device_path_text.h"

// What a class keyword fixes: a set flag reads the field from the next
// parameter, a clear one stores the fixed value and takes no parameter.
struct UsbClassTemplate {
  BOOLEAN ClassFromText;
  UINT8 Class;
  BOOLEAN SubClassFromText;
  UINT8 SubClass;
};

// The USB class node from "vendor,product[,class][,subclass],protocol" as the
// template asks; an empty parameter gives the all-ones value of its field.
// Statuses as the parsers.
EFI_STATUS ParseUsbClassNode(CHAR16 *Text, const UsbClassTemplate &Template, EFI_DEVICE_PATH_PROTOCOL **Node);

// "UsbClass" reads class and subclass; the other keywords fix the class, and
// the last three the subclass too.
EFI_STATUS ParseUsbClassKeywordNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbAudioNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbCdcControlNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbHidNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbImageNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbPrinterNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbMassStorageNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbHubNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbCdcDataNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbSmartCardNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbVideoNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbDiagnosticNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbWirelessNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbDeviceFirmwareUpdateNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbIrdaBridgeNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbTestAndMeasurementNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// UsbWwid(vendor,product,interface,serial): the serial number's characters,
// without a pair of enclosing double quotes, and no terminator.
EFI_STATUS ParseUsbWwidNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

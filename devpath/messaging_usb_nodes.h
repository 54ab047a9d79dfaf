// Parsers of the Messaging (type 3) keywords that match a USB device by its
// class codes or its world wide identifier. Every parser is a NodeParser (see
// device_path_text.h).
#pragma once

#include "devpath/device_path_text.h"

// "UsbClass"; the class keywords differ from it only in fixing class or subclass.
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
EFI_STATUS ParseUsbWwidNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

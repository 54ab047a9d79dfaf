// Parsers of the Hardware (type 1) and ACPI (type 2) node keywords, and the
// Vendor-defined node builder that the hardware, messaging and media families
// share. Every parser is a NodeParser (see device_path_text.h).
#pragma once

#include "devpath/device_path_text.h"

EFI_STATUS ParseHardwarePathNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParsePciNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParsePcCardNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseMemoryMappedNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseVenHwNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseCtrlNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseBmcNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseAcpiPathNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseAcpiNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParsePciRootNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParsePcieRootNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseFloppyNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseKeyboardNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseSerialNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseParallelPortNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseAcpiExNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseAcpiExpNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseAcpiAdrNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// A Vendor-defined node from "guid,data": the GUID at offset 4, then one byte
// per digit pair of data, a lone last digit counting as a whole byte (an odd
// digit count or a non-digit leaves the data zero). Statuses as NodeParser.
EFI_STATUS ParseVendorNode(CHAR16 *Text, UINT8 Type, UINT8 SubType, EFI_DEVICE_PATH_PROTOCOL **Node);

// The 32-bit compressed EISA identifier of a text such as PNP0A03: three
// letters of 5 bits each, then a hexadecimal product number. A text shorter
// than three characters counts its missing letters 0 and has no number.
UINT32 ParseEisaIdText(const CHAR16 *Text);

// An ACPI node (2, 1) with the HID PNP<ProductNumber> and the UID from the
// first parameter. Statuses as NodeParser.
EFI_STATUS ParseFixedHidAcpiNode(CHAR16 *Text, UINT16 ProductNumber, EFI_DEVICE_PATH_PROTOCOL **Node);

// Parsers of the Messaging (type 3) keywords for storage controllers, storage
// bus targets and units. Every parser is a NodeParser (see device_path_text.h).
#pragma once

#include "devpath/device_path_text.h"

EFI_STATUS ParseMsgNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseAtaNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseScsiNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseFibreNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseFibreExNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseI1394Node(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUsbNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseI2oNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseInfinibandNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseSasNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseSasExNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseNvmeNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUfsNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseSdNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseEmmcNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUnitNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseSataNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// Parsers of the Messaging (type 3) keywords for storage controllers, storage
// bus targets and units. Every parser is a NodeParser (see device_path_text.h)
// and returns:
//   EFI_SUCCESS            *Node is the new node
//   EFI_OUT_OF_RESOURCES   the node could not be allocated; *Node is null
// "Msg" may also return EFI_BAD_BUFFER_SIZE: its data would make the node
// longer than 65535 bytes; *Node is null.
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

// The 16-bit SAS device topology word of the "SAS" and "SasEx" nodes from the
// device type, location, connection and drive bay texts. Device type
// "NoTopology" gives 0 and a type other than "SATA" or "SAS" gives its number;
// in both cases the other texts are not read. Returns no status: every text
// gives a word.
UINT16 EncodeSasTopology(const CHAR16 *DeviceType, const CHAR16 *Location, const CHAR16 *Connection,
                         const CHAR16 *DriveBay);

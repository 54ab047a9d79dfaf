// Parsers of the Messaging (type 3) keywords for serial lines, terminal types,
// flow control and debug ports. Every parser is a NodeParser (see
// device_path_text.h) and returns
//   EFI_SUCCESS            *Node is the new node
//   EFI_OUT_OF_RESOURCES   the node could not be allocated; *Node is null
// and "VenMsg" also
//   EFI_BAD_BUFFER_SIZE    its data would make the node longer than 65535
//                          bytes; *Node is null
#pragma once

#include "devpath/device_path_text.h"

// VenMsg(guid,data): a Vendor-defined messaging node of any GUID.
EFI_STATUS ParseVenMsgNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// Vendor-defined messaging nodes of a fixed GUID; their parameters are ignored.
EFI_STATUS ParseVenPcAnsiNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseVenVt100Node(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseVenVt100PlusNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseVenUtf8Node(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseDebugPortNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// UartFlowCtrl(map): "XonXoff" gives 2, "Hardware" 1, any other text 0.
EFI_STATUS ParseUartFlowCtrlNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// Uart(baud,databits,parity,stopbits), with the words DEFAULT, the parity
// letters D N E O M S and the stop bits words D, 1, 1.5 and 2.
EFI_STATUS ParseUartNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// Parsers of the Messaging (type 3) keywords for serial lines, terminal types,
// flow control and debug ports. Every parser is a NodeParser (see
// device_path_text.h).
#pragma once

#include "devpath/device_path_text.h"

EFI_STATUS ParseVenMsgNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseVenPcAnsiNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseVenVt100Node(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseVenVt100PlusNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseVenUtf8Node(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUartFlowCtrlNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseDebugPortNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUartNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// Parsers of the Messaging (type 3) keywords for network interfaces,
// addresses and protocols. Every parser is a NodeParser (see
// device_path_text.h).
#pragma once

#include "devpath/device_path_text.h"

EFI_STATUS ParseMacNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseIpv4Node(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseIpv6Node(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseIscsiNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseVlanNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseDnsNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseUriNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseBluetoothNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseWiFiNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
EFI_STATUS ParseBluetoothLeNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

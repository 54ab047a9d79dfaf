// Parsers of the Messaging (type 3) keywords for network interfaces,
// addresses and protocols. Every parser is a NodeParser (see
// device_path_text.h) and returns its statuses: EFI_SUCCESS with a node,
// EFI_OUT_OF_RESOURCES with none. Only the parsers whose node grows with the
// text can refuse one as too long, and only "Dns" can build no node.
#pragma once

#include "devpath/device_path_text.h"

// MAC(address,interface type)
EFI_STATUS ParseMacNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
// IPv4(remote,protocol,Static,local,gateway,subnet mask)
EFI_STATUS ParseIpv4Node(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
// IPv6(remote,protocol,address origin,local,prefix length,gateway)
EFI_STATUS ParseIpv6Node(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
// iSCSI(target name,portal group,logical unit,header digest,data digest,
// authentication,protocol). EFI_BAD_BUFFER_SIZE, and no node, when the target
// name would make the node longer than 65535 bytes.
EFI_STATUS ParseIscsiNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
// Vlan(id)
EFI_STATUS ParseVlanNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
// Dns(address,address,...), all IPv4 or all IPv6 as the first '.' or ':' of
// the text decides. EFI_SUCCESS with no node for a text without parameters;
// EFI_BAD_BUFFER_SIZE, and no node, when the addresses would make the node
// longer than 65535 bytes.
EFI_STATUS ParseDnsNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
// Uri(uri): a longer URI keeps its first 65531 characters, so that the node
// fits its length field.
EFI_STATUS ParseUriNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
// Bluetooth(device address)
EFI_STATUS ParseBluetoothNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
// Wi-Fi(SSID): at most 32 characters are kept.
EFI_STATUS ParseWiFiNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);
// BluetoothLE(device address,address type)
EFI_STATUS ParseBluetoothLeNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node);

// The protocol number of a text: "UDP" 17, "TCP" 6, any other text its number.
UINT64 ParseNetworkProtocol(const CHAR16 *Text);

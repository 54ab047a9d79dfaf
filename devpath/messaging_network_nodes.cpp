#include "devpath/messaging_network_nodes.h"

// Placeholders that build no node; the family's parsers come next.

EFI_STATUS ParseMacNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseIpv4Node(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseIpv6Node(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseIscsiNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseVlanNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseDnsNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUriNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseBluetoothNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseWiFiNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseBluetoothLeNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

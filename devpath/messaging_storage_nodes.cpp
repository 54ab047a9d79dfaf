#include "devpath/messaging_storage_nodes.h"

// Placeholders that build no node; the family's parsers come next.

EFI_STATUS ParseMsgNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseAtaNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseScsiNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseFibreNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseFibreExNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseI1394Node(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseI2oNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseInfinibandNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseSasNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseSasExNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseNvmeNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUfsNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseSdNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseEmmcNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUnitNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseSataNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

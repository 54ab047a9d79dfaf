#include "devpath/messaging_serial_nodes.h"

// Placeholders that build no node; the family's parsers come next.

EFI_STATUS ParseVenMsgNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseVenPcAnsiNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseVenVt100Node(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseVenVt100PlusNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseVenUtf8Node(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUartFlowCtrlNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseDebugPortNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUartNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

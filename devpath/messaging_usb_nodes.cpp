#include "devpath/messaging_usb_nodes.h"

// Placeholders that build no node; the family's parsers come next.

EFI_STATUS ParseUsbClassKeywordNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbAudioNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbCdcControlNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbHidNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbImageNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbPrinterNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbMassStorageNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbHubNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbCdcDataNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbSmartCardNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbVideoNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbDiagnosticNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbWirelessNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbDeviceFirmwareUpdateNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbIrdaBridgeNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbTestAndMeasurementNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbWwidNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  return EFI_SUCCESS;
}

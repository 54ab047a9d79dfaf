// Hardware (type 1) and ACPI (type 2) nodes, the shared Vendor-defined node
// and the compressed EISA identifiers of the ACPI nodes.
#include "devpath/hardware_acpi_nodes.h"

#include "support/text_limits.h"
#include "support/text_readers.h"

namespace {

constexpr UINT8 HW_PCCARD_DP = 0x02;
constexpr UINT8 HW_MEMMAP_DP = 0x03;
constexpr UINT8 HW_VENDOR_DP = 0x04;
constexpr UINT8 HW_CONTROLLER_DP = 0x05;
constexpr UINT8 HW_BMC_DP = 0x06;
constexpr UINT8 ACPI_EXTENDED_DP = 0x02;
constexpr UINT8 ACPI_ADR_DP = 0x03;

// The letters P, N, P in the compressed form.
constexpr UINT32 PnpVendorId = 0x41D0;

// Number of _ADR values before the first empty parameter.
UINT64 CountAdrValues(const CHAR16 *Text) {
  UINT64 Count = 0;
  while (*Text != 0 && *Text != u',') {
    ++Count;
    while (*Text != 0 && *Text != u',') ++Text;
    if (*Text == u',') ++Text;
  }
  return Count;
}

}  // namespace

EFI_STATUS ParseVendorNode(CHAR16 *Text, UINT8 Type, UINT8 SubType, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *GuidText = NextParameter(&Text);
  CHAR16 *Data = NextParameter(&Text);
  // A lone last digit counts as a whole byte (whose text then fails to read).
  UINT64 DataBytes = (BoundedTextLength(Data, MaxTextLength) + 1) / 2;
  EFI_STATUS Status = CreateDeviceNode(Type, SubType, 20 + DataBytes, Node);
  if (EFI_ERROR(Status)) return Status;
  StoreGuidText(*Node, 4, GuidText);
  ParseHexBytes(Data, 2 * DataBytes, NodeBytes(*Node) + 20, DataBytes);
  return EFI_SUCCESS;
}

UINT32 ParseEisaIdText(const CHAR16 *Text) {
  UINT32 Letters = 0;
  for (UINTN Index = 0; Index < 3; ++Index) {
    // A missing letter counts 0 and leaves no number after it.
    if (Text[Index] == 0) return Letters << (5 * (3 - Index));
    Letters = (Letters << 5) | (Text[Index] & 0x1F);
  }
  UINT64 Product = 0;
  ScanHex(Text + 3, nullptr, &Product);
  return static_cast<UINT32>((Product & 0xFFFF) << 16) | Letters;
}

EFI_STATUS ParseFixedHidAcpiNode(CHAR16 *Text, UINT16 ProductNumber, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Uid = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(ACPI_DEVICE_PATH, ACPI_DP, 12, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint32(*Node, 4, (static_cast<UINT32>(ProductNumber) << 16) | PnpVendorId);
  WriteUint32(*Node, 8, TextToNumber(Uid));
  return EFI_SUCCESS;
}

EFI_STATUS ParseHardwarePathNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseGenericNode(HARDWARE_DEVICE_PATH, Text, Node);
}

EFI_STATUS ParsePciNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Device = NextParameter(&Text);
  CHAR16 *Function = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(HARDWARE_DEVICE_PATH, HW_PCI_DP, 6, Node);
  if (EFI_ERROR(Status)) return Status;
  // The text names the device first, the node stores the function first.
  WriteUint8(*Node, 4, TextToNumber(Function));
  WriteUint8(*Node, 5, TextToNumber(Device));
  return EFI_SUCCESS;
}

EFI_STATUS ParsePcCardNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Function = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(HARDWARE_DEVICE_PATH, HW_PCCARD_DP, 5, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint8(*Node, 4, TextToNumber(Function));
  return EFI_SUCCESS;
}

EFI_STATUS ParseMemoryMappedNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *MemoryType = NextParameter(&Text);
  CHAR16 *Start = NextParameter(&Text);
  CHAR16 *End = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(HARDWARE_DEVICE_PATH, HW_MEMMAP_DP, 24, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint32(*Node, 4, TextToNumber(MemoryType));
  WriteUint64(*Node, 8, ReadNumber64(Start));
  WriteUint64(*Node, 16, ReadNumber64(End));
  return EFI_SUCCESS;
}

EFI_STATUS ParseVenHwNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseVendorNode(Text, HARDWARE_DEVICE_PATH, HW_VENDOR_DP, Node);
}

EFI_STATUS ParseCtrlNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Controller = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(HARDWARE_DEVICE_PATH, HW_CONTROLLER_DP, 8, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint32(*Node, 4, TextToNumber(Controller));
  return EFI_SUCCESS;
}

EFI_STATUS ParseBmcNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *InterfaceType = NextParameter(&Text);
  CHAR16 *BaseAddress = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(HARDWARE_DEVICE_PATH, HW_BMC_DP, 13, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint8(*Node, 4, TextToNumber(InterfaceType));
  // The base address is hexadecimal with or without its 0x.
  WriteUint64(*Node, 5, ParseHexValue(BaseAddress));
  return EFI_SUCCESS;
}

EFI_STATUS ParseAcpiPathNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseGenericNode(ACPI_DEVICE_PATH, Text, Node);
}

EFI_STATUS ParseAcpiNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Hid = NextParameter(&Text);
  CHAR16 *Uid = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(ACPI_DEVICE_PATH, ACPI_DP, 12, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint32(*Node, 4, ParseEisaIdText(Hid));
  WriteUint32(*Node, 8, TextToNumber(Uid));
  return EFI_SUCCESS;
}

EFI_STATUS ParsePciRootNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseFixedHidAcpiNode(Text, 0x0A03, Node);
}

EFI_STATUS ParsePcieRootNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseFixedHidAcpiNode(Text, 0x0A08, Node);
}

EFI_STATUS ParseFloppyNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseFixedHidAcpiNode(Text, 0x0604, Node);
}

EFI_STATUS ParseKeyboardNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseFixedHidAcpiNode(Text, 0x0301, Node);
}

EFI_STATUS ParseSerialNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseFixedHidAcpiNode(Text, 0x0501, Node);
}

EFI_STATUS ParseParallelPortNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseFixedHidAcpiNode(Text, 0x0401, Node);
}

EFI_STATUS ParseAcpiExNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Hid = NextParameter(&Text);
  CHAR16 *Cid = NextParameter(&Text);
  CHAR16 *Uid = NextParameter(&Text);
  CHAR16 *HidString = NextParameter(&Text);
  CHAR16 *CidString = NextParameter(&Text);
  CHAR16 *UidString = NextParameter(&Text);
  UINT64 HidLength = BoundedTextLength(HidString, MaxTextLength);
  UINT64 CidLength = BoundedTextLength(CidString, MaxTextLength);
  UINT64 UidLength = BoundedTextLength(UidString, MaxTextLength);
  EFI_STATUS Status =
      CreateDeviceNode(ACPI_DEVICE_PATH, ACPI_EXTENDED_DP, 19 + HidLength + UidLength + CidLength, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint32(*Node, 4, ParseEisaIdText(Hid));
  WriteUint32(*Node, 8, TextToNumber(Uid));
  WriteUint32(*Node, 12, ParseEisaIdText(Cid));
  // The node orders the strings HID, UID, CID, each with its zero byte.
  WriteNarrowText(*Node, 16, HidString, HidLength);
  WriteNarrowText(*Node, 17 + HidLength, UidString, UidLength);
  WriteNarrowText(*Node, 18 + HidLength + UidLength, CidString, CidLength);
  return EFI_SUCCESS;
}

EFI_STATUS ParseAcpiExpNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Hid = NextParameter(&Text);
  CHAR16 *Cid = NextParameter(&Text);
  CHAR16 *UidString = NextParameter(&Text);
  UINT64 UidLength = BoundedTextLength(UidString, MaxTextLength);
  EFI_STATUS Status = CreateDeviceNode(ACPI_DEVICE_PATH, ACPI_EXTENDED_DP, 19 + UidLength, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint32(*Node, 4, ParseEisaIdText(Hid));
  // A CID written as 0 (or not at all) stands for none.
  if (Cid[0] != 0 && Cid[0] != u'0') WriteUint32(*Node, 12, ParseEisaIdText(Cid));
  // An empty HID string at 16, the UID string from 17, an empty CID string.
  WriteNarrowText(*Node, 17, UidString, UidLength);
  return EFI_SUCCESS;
}

EFI_STATUS ParseAcpiAdrNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  // Counted first, so the node is built once at its full length.
  UINT64 Count = CountAdrValues(Text);
  if (Count == 0) Count = 1;
  EFI_STATUS Status = CreateDeviceNode(ACPI_DEVICE_PATH, ACPI_ADR_DP, 4 + 4 * Count, Node);
  if (EFI_ERROR(Status)) return Status;
  for (UINT64 Index = 0; Index < Count; ++Index) {
    WriteUint32(*Node, 4 + 4 * Index, TextToNumber(NextParameter(&Text)));
  }
  return EFI_SUCCESS;
}

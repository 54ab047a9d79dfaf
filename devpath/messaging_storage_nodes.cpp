// Messaging (type 3) nodes of storage controllers, storage bus targets and
// storage units, in the node layouts of the UEFI specification.
#include "devpath/messaging_storage_nodes.h"

#include "support/memory.h"
#include "support/text_readers.h"

namespace {

constexpr UINT8 MSG_ATAPI_DP = 0x01;
constexpr UINT8 MSG_SCSI_DP = 0x02;
constexpr UINT8 MSG_FIBRECHANNEL_DP = 0x03;
constexpr UINT8 MSG_1394_DP = 0x04;
constexpr UINT8 MSG_USB_DP = 0x05;
constexpr UINT8 MSG_I2O_DP = 0x06;
constexpr UINT8 MSG_INFINIBAND_DP = 0x09;
constexpr UINT8 MSG_VENDOR_DP = 0x0A;
constexpr UINT8 MSG_DEVICE_LOGICAL_UNIT_DP = 0x11;
constexpr UINT8 MSG_SATA_DP = 0x12;
constexpr UINT8 MSG_FIBRECHANNELEX_DP = 0x15;
constexpr UINT8 MSG_SASEX_DP = 0x16;
constexpr UINT8 MSG_NVME_NAMESPACE_DP = 0x17;
constexpr UINT8 MSG_UFS_DP = 0x19;
constexpr UINT8 MSG_SD_DP = 0x1A;
constexpr UINT8 MSG_EMMC_DP = 0x1D;

// The vendor GUID that marks a vendor-defined Messaging node as a SAS node.
constexpr EFI_GUID SasDevicePathGuid = {0xD487DDB4, 0x008B, 0x11D9, {0xAF, 0xDC, 0x00, 0x10, 0x83, 0xFF, 0xCA, 0x4D}};

// A SATA port multiplier port of 0xFFFF means the device is attached directly.
constexpr UINT16 NoPortMultiplier = 0xFFFF;

constexpr UINTN Eui64Size = 8;

constexpr ParameterWord AtaChannelWords[] = {{u"Primary", 0}, {u"Secondary", 1}};
constexpr ParameterWord AtaDriveWords[] = {{u"Master", 0}, {u"Slave", 1}};
constexpr ParameterWord SasLocationWords[] = {{u"Internal", 0}, {u"External", 1}};
constexpr ParameterWord SasConnectionWords[] = {{u"Direct", 0}, {u"Expanded", 1}};

// The next '-'-separated segment at *Cursor, cut in place; empty once the
// segments have run out.
CHAR16 *NextSegment(CHAR16 **Cursor) {
  CHAR16 *Start = *Cursor;
  CHAR16 *Character = Start;
  while (*Character != 0 && *Character != u'-') ++Character;
  if (*Character == u'-') {
    *Character = 0;
    ++Character;
  }
  *Cursor = Character;
  return Start;
}

// Fibre and FibreEx share their fields; only the byte order differs.
EFI_STATUS BuildFibreNode(CHAR16 *Text, UINT8 SubType, VOID (*Write64)(EFI_DEVICE_PATH_PROTOCOL *, UINTN, UINT64),
                          EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *WorldWideName = NextParameter(&Text);
  CHAR16 *LogicalUnit = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, SubType, 24, Node);
  if (EFI_ERROR(Status)) return Status;
  Write64(*Node, 8, ReadNumber64(WorldWideName));
  Write64(*Node, 16, ReadNumber64(LogicalUnit));
  return EFI_SUCCESS;
}

// Builds a node whose only field is one byte at offset 4.
EFI_STATUS BuildOneByteNode(CHAR16 *Text, UINT8 SubType, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Value = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, SubType, 5, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint8(*Node, 4, TextToNumber(Value));
  return EFI_SUCCESS;
}

}  // namespace

UINT16 EncodeSasTopology(const CHAR16 *DeviceType, const CHAR16 *Location, const CHAR16 *Connection,
                         const CHAR16 *DriveBay) {
  if (CompareText(DeviceType, u"NoTopology") == 0) return 0;
  BOOLEAN IsSata = CompareText(DeviceType, u"SATA") == 0;
  if (!IsSata && CompareText(DeviceType, u"SAS") != 0) return static_cast<UINT16>(TextToNumber(DeviceType));
  // Bits 0-3: 1 for a device without bay information, 2 with the bay (its
  // number less one) in bits 8-15.
  UINT16 Bay = static_cast<UINT16>(TextToNumber(DriveBay));
  UINT16 Word = Bay == 0 ? 0x0001 : static_cast<UINT16>(0x0002 | (((Bay - 1) & 0xFF) << 8));
  if (IsSata) Word |= 0x0010;
  Word |= static_cast<UINT16>((WordOrNumber(SasLocationWords, Location) & 0x1) << 5);
  Word |= static_cast<UINT16>((WordOrNumber(SasConnectionWords, Connection) & 0x3) << 6);
  return Word;
}

EFI_STATUS ParseMsgNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseGenericNode(MESSAGING_DEVICE_PATH, Text, Node);
}

EFI_STATUS ParseAtaNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Channel = NextParameter(&Text);
  CHAR16 *Drive = NextParameter(&Text);
  CHAR16 *LogicalUnit = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_ATAPI_DP, 8, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint8(*Node, 4, WordOrNumber(AtaChannelWords, Channel));
  WriteUint8(*Node, 5, WordOrNumber(AtaDriveWords, Drive));
  WriteUint16(*Node, 6, TextToNumber(LogicalUnit));
  return EFI_SUCCESS;
}

EFI_STATUS ParseScsiNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Target = NextParameter(&Text);
  CHAR16 *LogicalUnit = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_SCSI_DP, 8, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint16(*Node, 4, TextToNumber(Target));
  WriteUint16(*Node, 6, TextToNumber(LogicalUnit));
  return EFI_SUCCESS;
}

EFI_STATUS ParseFibreNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return BuildFibreNode(Text, MSG_FIBRECHANNEL_DP, WriteUint64, Node);
}

EFI_STATUS ParseFibreExNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return BuildFibreNode(Text, MSG_FIBRECHANNELEX_DP, WriteReversedUint64, Node);
}

EFI_STATUS ParseI1394Node(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Guid = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_1394_DP, 16, Node);
  if (EFI_ERROR(Status)) return Status;
  // The 1394 GUID is a 64-bit number always written in hexadecimal.
  WriteUint64(*Node, 8, ParseHexValue(Guid));
  return EFI_SUCCESS;
}

EFI_STATUS ParseUsbNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *ParentPort = NextParameter(&Text);
  CHAR16 *Interface = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_USB_DP, 6, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint8(*Node, 4, TextToNumber(ParentPort));
  WriteUint8(*Node, 5, TextToNumber(Interface));
  return EFI_SUCCESS;
}

EFI_STATUS ParseI2oNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *TargetId = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_I2O_DP, 8, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint32(*Node, 4, TextToNumber(TargetId));
  return EFI_SUCCESS;
}

EFI_STATUS ParseInfinibandNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *ResourceFlags = NextParameter(&Text);
  CHAR16 *Guid = NextParameter(&Text);
  CHAR16 *ServiceId = NextParameter(&Text);
  CHAR16 *TargetPortId = NextParameter(&Text);
  CHAR16 *DeviceId = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_INFINIBAND_DP, 48, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint32(*Node, 4, TextToNumber(ResourceFlags));
  StoreGuidText(*Node, 8, Guid);
  WriteUint64(*Node, 24, ReadNumber64(ServiceId));
  WriteUint64(*Node, 32, ReadNumber64(TargetPortId));
  WriteUint64(*Node, 40, ReadNumber64(DeviceId));
  return EFI_SUCCESS;
}

EFI_STATUS ParseSasNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Address = NextParameter(&Text);
  CHAR16 *LogicalUnit = NextParameter(&Text);
  CHAR16 *RelativeTargetPort = NextParameter(&Text);
  CHAR16 *DeviceType = NextParameter(&Text);
  CHAR16 *Location = NextParameter(&Text);
  CHAR16 *Connection = NextParameter(&Text);
  CHAR16 *DriveBay = NextParameter(&Text);
  CHAR16 *Reserved = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_VENDOR_DP, 44, Node);
  if (EFI_ERROR(Status)) return Status;
  CopyMemory(NodeBytes(*Node) + 4, &SasDevicePathGuid, sizeof(SasDevicePathGuid));
  WriteUint32(*Node, 20, TextToNumber(Reserved));
  WriteUint64(*Node, 24, ReadNumber64(Address));
  WriteUint64(*Node, 32, ReadNumber64(LogicalUnit));
  WriteUint16(*Node, 40, EncodeSasTopology(DeviceType, Location, Connection, DriveBay));
  WriteUint16(*Node, 42, TextToNumber(RelativeTargetPort));
  return EFI_SUCCESS;
}

EFI_STATUS ParseSasExNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Address = NextParameter(&Text);
  CHAR16 *LogicalUnit = NextParameter(&Text);
  CHAR16 *RelativeTargetPort = NextParameter(&Text);
  CHAR16 *DeviceType = NextParameter(&Text);
  CHAR16 *Location = NextParameter(&Text);
  CHAR16 *Connection = NextParameter(&Text);
  CHAR16 *DriveBay = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_SASEX_DP, 24, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteReversedUint64(*Node, 4, ReadNumber64(Address));
  WriteReversedUint64(*Node, 12, ReadNumber64(LogicalUnit));
  WriteUint16(*Node, 20, EncodeSasTopology(DeviceType, Location, Connection, DriveBay));
  WriteUint16(*Node, 22, TextToNumber(RelativeTargetPort));
  return EFI_SUCCESS;
}

EFI_STATUS ParseNvmeNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *NamespaceId = NextParameter(&Text);
  CHAR16 *Eui64 = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_NVME_NAMESPACE_DP, 16, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint32(*Node, 4, TextToNumber(NamespaceId));
  // The EUI-64 text names its bytes from the most significant one down; the
  // node stores them least significant first, so the first segment goes last.
  for (UINTN Segment = 1; Segment <= Eui64Size; ++Segment) {
    WriteUint8(*Node, 8 + Eui64Size - Segment, ParseHexValue(NextSegment(&Eui64)));
  }
  return EFI_SUCCESS;
}

EFI_STATUS ParseUfsNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *TargetId = NextParameter(&Text);
  CHAR16 *LogicalUnit = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_UFS_DP, 6, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint8(*Node, 4, TextToNumber(TargetId));
  WriteUint8(*Node, 5, TextToNumber(LogicalUnit));
  return EFI_SUCCESS;
}

EFI_STATUS ParseSdNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return BuildOneByteNode(Text, MSG_SD_DP, Node);
}

EFI_STATUS ParseEmmcNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return BuildOneByteNode(Text, MSG_EMMC_DP, Node);
}

EFI_STATUS ParseUnitNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return BuildOneByteNode(Text, MSG_DEVICE_LOGICAL_UNIT_DP, Node);
}

EFI_STATUS ParseSataNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *HbaPort = NextParameter(&Text);
  CHAR16 *PortMultiplierPort = NextParameter(&Text);
  CHAR16 *LogicalUnit = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_SATA_DP, 10, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint16(*Node, 4, TextToNumber(HbaPort));
  WriteUint16(*Node, 6, *PortMultiplierPort == 0 ? NoPortMultiplier : TextToNumber(PortMultiplierPort));
  WriteUint16(*Node, 8, TextToNumber(LogicalUnit));
  return EFI_SUCCESS;
}

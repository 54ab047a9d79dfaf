#include "tools/devpath/node_layouts.h"


#include "devpath/device_path_text.h"
#include "tools/common/host_text.h"

namespace {

enum class FieldKind {
  Number,      // little-endian unsigned number of Width bytes
  Guid,        // EFI_GUID layout
  Bytes,       // Width bytes as they stand
  Ipv4,        // dotted decimal
  Ipv6,        // eight groups of four digits
  AsciiFixed,  // Width 8-bit characters, zero-padded
  AsciiEnd,    // 8-bit characters up to a zero byte; the next such field follows it
  AsciiRest,   // 8-bit characters to the end of the node
  Ucs2Rest,    // UCS-2 characters to the end of the node
  NumberList,  // Width-byte numbers to the end of the node
  DnsList,     // 16-byte addresses to the end of the node; byte 4 tells IPv4 (0) or IPv6
  BytesRest,   // the remaining bytes
};

// Offset of a field that follows the AsciiEnd field before it.
constexpr size_t Follows = ~size_t{0};

constexpr EFI_GUID PcAnsiGuid = {0xE0C14753, 0xF9BE, 0x11D2, {0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
constexpr EFI_GUID Vt100Guid = {0xDFA66065, 0xB419, 0x11D3, {0x9A, 0x2D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
constexpr EFI_GUID Vt100PlusGuid = {0x7BAEC70B, 0x57E0, 0x4C76, {0x8E, 0x87, 0x2F, 0x9E, 0x28, 0x08, 0x83, 0x43}};
constexpr EFI_GUID VtUtf8Guid = {0xAD15A0D6, 0x8BEC, 0x4ACF, {0xA0, 0x73, 0xD0, 0x1D, 0xE7, 0x7E, 0x2D, 0x88}};
constexpr EFI_GUID DebugPortGuid = {0xEBA4E8D2, 0x3858, 0x41EC, {0xA2, 0x81, 0x26, 0x47, 0xBA, 0x96, 0x60, 0xD0}};
constexpr EFI_GUID UartFlowControlGuid = {0x37499A9D, 0x542F, 0x4C89, {0xA0, 0x26, 0x35, 0xDA, 0x14, 0x20, 0x94, 0xE4}};
constexpr EFI_GUID SasGuid = {0xD487DDB4, 0x008B, 0x11D9, {0xAF, 0xDC, 0x00, 0x10, 0x83, 0xFF, 0xCA, 0x4D}};
constexpr EFI_GUID VirtualDiskGuid = {0x77AB535A, 0x45FC, 0x624B, {0x55, 0x60, 0xF7, 0xB2, 0x81, 0xD1, 0xF9, 0x6E}};
constexpr EFI_GUID VirtualCdGuid = {0x3D5ABD30, 0x4175, 0x87CE, {0x6D, 0x64, 0xD2, 0xAD, 0xE5, 0x23, 0xC4, 0xBB}};
constexpr EFI_GUID PersistentVirtualDiskGuid = {
    0x5CEA02C9, 0x4D07, 0x69D3, {0x26, 0x9F, 0x44, 0x96, 0xFB, 0xE0, 0x96, 0xF9}};
constexpr EFI_GUID PersistentVirtualCdGuid = {
    0x08018188, 0x42CD, 0xBB48, {0x10, 0x0F, 0x53, 0x87, 0xD5, 0x3D, 0xED, 0x3D}};

// GUIDs that a keyword fixes, named after it.
struct KnownGuid {
  const EFI_GUID *Guid;
  const char *Name;
};
constexpr KnownGuid KnownGuids[] = {
    {&PcAnsiGuid, "VenPcAnsi"},
    {&Vt100Guid, "VenVt100"},
    {&Vt100PlusGuid, "VenVt100Plus"},
    {&VtUtf8Guid, "VenUtf8"},
    {&DebugPortGuid, "DebugPort"},
    {&UartFlowControlGuid, "UartFlowCtrl"},
    {&SasGuid, "SAS"},
    {&VirtualDiskGuid, "VirtualDisk"},
    {&VirtualCdGuid, "VirtualCD"},
    {&PersistentVirtualDiskGuid, "PersistentVirtualDisk"},
    {&PersistentVirtualCdGuid, "PersistentVirtualCD"},
};

// A node's name by type and subtype; Vendor, when given, narrows the row to
// Vendor-defined nodes of that GUID.
struct NodeName {
  UINT8 Type;
  UINT8 SubType;
  const EFI_GUID *Vendor;
  const char *Name;
};
constexpr NodeName NodeNames[] = {
    {0x01, 0x01, nullptr, "Pci"},
    {0x01, 0x02, nullptr, "PcCard"},
    {0x01, 0x03, nullptr, "MemoryMapped"},
    {0x01, 0x04, nullptr, "VenHw"},
    {0x01, 0x05, nullptr, "Ctrl"},
    {0x01, 0x06, nullptr, "BMC"},
    {0x02, 0x01, nullptr, "Acpi"},
    {0x02, 0x02, nullptr, "AcpiEx"},
    {0x02, 0x03, nullptr, "AcpiAdr"},
    {0x03, 0x01, nullptr, "Ata"},
    {0x03, 0x02, nullptr, "Scsi"},
    {0x03, 0x03, nullptr, "Fibre"},
    {0x03, 0x04, nullptr, "I1394"},
    {0x03, 0x05, nullptr, "USB"},
    {0x03, 0x06, nullptr, "I2O"},
    {0x03, 0x09, nullptr, "Infiniband"},
    {0x03, 0x0A, nullptr, "VenMsg"},
    {0x03, 0x0A, &PcAnsiGuid, "VenPcAnsi"},
    {0x03, 0x0A, &Vt100Guid, "VenVt100"},
    {0x03, 0x0A, &Vt100PlusGuid, "VenVt100Plus"},
    {0x03, 0x0A, &VtUtf8Guid, "VenUtf8"},
    {0x03, 0x0A, &DebugPortGuid, "DebugPort"},
    {0x03, 0x0A, &UartFlowControlGuid, "UartFlowCtrl"},
    {0x03, 0x0A, &SasGuid, "SAS"},
    {0x03, 0x0B, nullptr, "MAC"},
    {0x03, 0x0C, nullptr, "IPv4"},
    {0x03, 0x0D, nullptr, "IPv6"},
    {0x03, 0x0E, nullptr, "Uart"},
    {0x03, 0x0F, nullptr, "UsbClass"},
    {0x03, 0x10, nullptr, "UsbWwid"},
    {0x03, 0x11, nullptr, "Unit"},
    {0x03, 0x12, nullptr, "Sata"},
    {0x03, 0x13, nullptr, "iSCSI"},
    {0x03, 0x14, nullptr, "Vlan"},
    {0x03, 0x15, nullptr, "FibreEx"},
    {0x03, 0x16, nullptr, "SasEx"},
    {0x03, 0x17, nullptr, "NVMe"},
    {0x03, 0x18, nullptr, "Uri"},
    {0x03, 0x19, nullptr, "UFS"},
    {0x03, 0x1A, nullptr, "SD"},
    {0x03, 0x1B, nullptr, "Bluetooth"},
    {0x03, 0x1C, nullptr, "Wi-Fi"},
    {0x03, 0x1D, nullptr, "eMMC"},
    {0x03, 0x1E, nullptr, "BluetoothLE"},
    {0x03, 0x1F, nullptr, "Dns"},
    {0x04, 0x01, nullptr, "HD"},
    {0x04, 0x02, nullptr, "CDROM"},
    {0x04, 0x03, nullptr, "VenMedia"},
    {0x04, 0x04, nullptr, "FilePath"},
    {0x04, 0x05, nullptr, "Media"},
    {0x04, 0x06, nullptr, "FvFile"},
    {0x04, 0x07, nullptr, "Fv"},
    {0x04, 0x08, nullptr, "Offset"},
    {0x04, 0x09, nullptr, "RamDisk"},
    {0x05, 0x01, nullptr, "BBS"},
    {0x7F, 0x01, nullptr, "EndInstance"},
    {0x7F, 0xFF, nullptr, "End"},
};

// The fields of each node, in the order of the node's bytes. A node whose
// name row has a Vendor takes the rows of that Vendor only.
struct NodeField {
  UINT8 Type;
  UINT8 SubType;
  const EFI_GUID *Vendor;
  const char *Name;
  size_t Offset;
  size_t Width;
  FieldKind Kind;
};
constexpr NodeField NodeFields[] = {
    {0x01, 0x01, nullptr, "Function", 4, 1, FieldKind::Number},
    {0x01, 0x01, nullptr, "Device", 5, 1, FieldKind::Number},
    {0x01, 0x02, nullptr, "FunctionNumber", 4, 1, FieldKind::Number},
    {0x01, 0x03, nullptr, "MemoryType", 4, 4, FieldKind::Number},
    {0x01, 0x03, nullptr, "StartAddress", 8, 8, FieldKind::Number},
    {0x01, 0x03, nullptr, "EndAddress", 16, 8, FieldKind::Number},
    {0x01, 0x04, nullptr, "Guid", 4, 16, FieldKind::Guid},
    {0x01, 0x04, nullptr, "Data", 20, 0, FieldKind::BytesRest},
    {0x01, 0x05, nullptr, "ControllerNumber", 4, 4, FieldKind::Number},
    {0x01, 0x06, nullptr, "InterfaceType", 4, 1, FieldKind::Number},
    {0x01, 0x06, nullptr, "BaseAddress", 5, 8, FieldKind::Number},
    {0x02, 0x01, nullptr, "HID", 4, 4, FieldKind::Number},
    {0x02, 0x01, nullptr, "UID", 8, 4, FieldKind::Number},
    {0x02, 0x02, nullptr, "HID", 4, 4, FieldKind::Number},
    {0x02, 0x02, nullptr, "UID", 8, 4, FieldKind::Number},
    {0x02, 0x02, nullptr, "CID", 12, 4, FieldKind::Number},
    {0x02, 0x02, nullptr, "HIDSTR", 16, 0, FieldKind::AsciiEnd},
    {0x02, 0x02, nullptr, "UIDSTR", Follows, 0, FieldKind::AsciiEnd},
    {0x02, 0x02, nullptr, "CIDSTR", Follows, 0, FieldKind::AsciiEnd},
    {0x02, 0x03, nullptr, "ADR", 4, 4, FieldKind::NumberList},
    {0x03, 0x01, nullptr, "PrimarySecondary", 4, 1, FieldKind::Number},
    {0x03, 0x01, nullptr, "SlaveMaster", 5, 1, FieldKind::Number},
    {0x03, 0x01, nullptr, "Lun", 6, 2, FieldKind::Number},
    {0x03, 0x02, nullptr, "Target", 4, 2, FieldKind::Number},
    {0x03, 0x02, nullptr, "Lun", 6, 2, FieldKind::Number},
    {0x03, 0x03, nullptr, "Reserved", 4, 4, FieldKind::Number},
    {0x03, 0x03, nullptr, "WWN", 8, 8, FieldKind::Number},
    {0x03, 0x03, nullptr, "Lun", 16, 8, FieldKind::Number},
    {0x03, 0x04, nullptr, "Reserved", 4, 4, FieldKind::Number},
    {0x03, 0x04, nullptr, "Guid", 8, 8, FieldKind::Number},
    {0x03, 0x05, nullptr, "ParentPort", 4, 1, FieldKind::Number},
    {0x03, 0x05, nullptr, "Interface", 5, 1, FieldKind::Number},
    {0x03, 0x06, nullptr, "Tid", 4, 4, FieldKind::Number},
    {0x03, 0x09, nullptr, "ResourceFlags", 4, 4, FieldKind::Number},
    {0x03, 0x09, nullptr, "PortGid", 8, 16, FieldKind::Guid},
    {0x03, 0x09, nullptr, "ServiceId", 24, 8, FieldKind::Number},
    {0x03, 0x09, nullptr, "TargetPortId", 32, 8, FieldKind::Number},
    {0x03, 0x09, nullptr, "DeviceId", 40, 8, FieldKind::Number},
    {0x03, 0x0A, nullptr, "Guid", 4, 16, FieldKind::Guid},
    {0x03, 0x0A, nullptr, "Data", 20, 0, FieldKind::BytesRest},
    {0x03, 0x0A, &PcAnsiGuid, "Guid", 4, 16, FieldKind::Guid},
    {0x03, 0x0A, &Vt100Guid, "Guid", 4, 16, FieldKind::Guid},
    {0x03, 0x0A, &Vt100PlusGuid, "Guid", 4, 16, FieldKind::Guid},
    {0x03, 0x0A, &VtUtf8Guid, "Guid", 4, 16, FieldKind::Guid},
    {0x03, 0x0A, &DebugPortGuid, "Guid", 4, 16, FieldKind::Guid},
    {0x03, 0x0A, &UartFlowControlGuid, "Guid", 4, 16, FieldKind::Guid},
    {0x03, 0x0A, &UartFlowControlGuid, "FlowControlMap", 20, 4, FieldKind::Number},
    {0x03, 0x0A, &SasGuid, "Guid", 4, 16, FieldKind::Guid},
    {0x03, 0x0A, &SasGuid, "Reserved", 20, 4, FieldKind::Number},
    {0x03, 0x0A, &SasGuid, "SasAddress", 24, 8, FieldKind::Number},
    {0x03, 0x0A, &SasGuid, "Lun", 32, 8, FieldKind::Number},
    {0x03, 0x0A, &SasGuid, "DeviceTopology", 40, 2, FieldKind::Number},
    {0x03, 0x0A, &SasGuid, "RelativeTargetPort", 42, 2, FieldKind::Number},
    {0x03, 0x0B, nullptr, "MacAddress", 4, 32, FieldKind::Bytes},
    {0x03, 0x0B, nullptr, "IfType", 36, 1, FieldKind::Number},
    {0x03, 0x0C, nullptr, "LocalIp", 4, 4, FieldKind::Ipv4},
    {0x03, 0x0C, nullptr, "RemoteIp", 8, 4, FieldKind::Ipv4},
    {0x03, 0x0C, nullptr, "LocalPort", 12, 2, FieldKind::Number},
    {0x03, 0x0C, nullptr, "RemotePort", 14, 2, FieldKind::Number},
    {0x03, 0x0C, nullptr, "Protocol", 16, 2, FieldKind::Number},
    {0x03, 0x0C, nullptr, "StaticIp", 18, 1, FieldKind::Number},
    {0x03, 0x0C, nullptr, "GatewayIp", 19, 4, FieldKind::Ipv4},
    {0x03, 0x0C, nullptr, "SubnetMask", 23, 4, FieldKind::Ipv4},
    {0x03, 0x0D, nullptr, "LocalIp", 4, 16, FieldKind::Ipv6},
    {0x03, 0x0D, nullptr, "RemoteIp", 20, 16, FieldKind::Ipv6},
    {0x03, 0x0D, nullptr, "LocalPort", 36, 2, FieldKind::Number},
    {0x03, 0x0D, nullptr, "RemotePort", 38, 2, FieldKind::Number},
    {0x03, 0x0D, nullptr, "Protocol", 40, 2, FieldKind::Number},
    {0x03, 0x0D, nullptr, "IpAddressOrigin", 42, 1, FieldKind::Number},
    {0x03, 0x0D, nullptr, "PrefixLength", 43, 1, FieldKind::Number},
    {0x03, 0x0D, nullptr, "GatewayIp", 44, 16, FieldKind::Ipv6},
    {0x03, 0x0E, nullptr, "Reserved", 4, 4, FieldKind::Number},
    {0x03, 0x0E, nullptr, "BaudRate", 8, 8, FieldKind::Number},
    {0x03, 0x0E, nullptr, "DataBits", 16, 1, FieldKind::Number},
    {0x03, 0x0E, nullptr, "Parity", 17, 1, FieldKind::Number},
    {0x03, 0x0E, nullptr, "StopBits", 18, 1, FieldKind::Number},
    {0x03, 0x0F, nullptr, "VendorId", 4, 2, FieldKind::Number},
    {0x03, 0x0F, nullptr, "ProductId", 6, 2, FieldKind::Number},
    {0x03, 0x0F, nullptr, "DeviceClass", 8, 1, FieldKind::Number},
    {0x03, 0x0F, nullptr, "DeviceSubClass", 9, 1, FieldKind::Number},
    {0x03, 0x0F, nullptr, "DeviceProtocol", 10, 1, FieldKind::Number},
    {0x03, 0x10, nullptr, "InterfaceNumber", 4, 2, FieldKind::Number},
    {0x03, 0x10, nullptr, "VendorId", 6, 2, FieldKind::Number},
    {0x03, 0x10, nullptr, "ProductId", 8, 2, FieldKind::Number},
    {0x03, 0x10, nullptr, "SerialNumber", 10, 0, FieldKind::Ucs2Rest},
    {0x03, 0x11, nullptr, "Lun", 4, 1, FieldKind::Number},
    {0x03, 0x12, nullptr, "HBAPortNumber", 4, 2, FieldKind::Number},
    {0x03, 0x12, nullptr, "PortMultiplierPortNumber", 6, 2, FieldKind::Number},
    {0x03, 0x12, nullptr, "Lun", 8, 2, FieldKind::Number},
    {0x03, 0x13, nullptr, "NetworkProtocol", 4, 2, FieldKind::Number},
    {0x03, 0x13, nullptr, "LoginOption", 6, 2, FieldKind::Number},
    {0x03, 0x13, nullptr, "Lun", 8, 8, FieldKind::Bytes},
    {0x03, 0x13, nullptr, "TargetPortalGroupTag", 16, 2, FieldKind::Number},
    {0x03, 0x13, nullptr, "TargetName", 18, 0, FieldKind::AsciiEnd},
    {0x03, 0x14, nullptr, "VlanId", 4, 2, FieldKind::Number},
    {0x03, 0x15, nullptr, "Reserved", 4, 4, FieldKind::Number},
    {0x03, 0x15, nullptr, "WWN", 8, 8, FieldKind::Bytes},
    {0x03, 0x15, nullptr, "Lun", 16, 8, FieldKind::Bytes},
    {0x03, 0x16, nullptr, "SasAddress", 4, 8, FieldKind::Bytes},
    {0x03, 0x16, nullptr, "Lun", 12, 8, FieldKind::Bytes},
    {0x03, 0x16, nullptr, "DeviceTopology", 20, 2, FieldKind::Number},
    {0x03, 0x16, nullptr, "RelativeTargetPort", 22, 2, FieldKind::Number},
    {0x03, 0x17, nullptr, "NamespaceId", 4, 4, FieldKind::Number},
    {0x03, 0x17, nullptr, "EUI64", 8, 8, FieldKind::Bytes},
    {0x03, 0x18, nullptr, "Uri", 4, 0, FieldKind::AsciiRest},
    {0x03, 0x19, nullptr, "Pun", 4, 1, FieldKind::Number},
    {0x03, 0x19, nullptr, "Lun", 5, 1, FieldKind::Number},
    {0x03, 0x1A, nullptr, "SlotNumber", 4, 1, FieldKind::Number},
    {0x03, 0x1B, nullptr, "BDAddr", 4, 6, FieldKind::Bytes},
    {0x03, 0x1C, nullptr, "SSId", 4, 32, FieldKind::AsciiFixed},
    {0x03, 0x1D, nullptr, "SlotNumber", 4, 1, FieldKind::Number},
    {0x03, 0x1E, nullptr, "BDAddr", 4, 6, FieldKind::Bytes},
    {0x03, 0x1E, nullptr, "AddressType", 10, 1, FieldKind::Number},
    {0x03, 0x1F, nullptr, "IsIPv6", 4, 1, FieldKind::Number},
    {0x03, 0x1F, nullptr, "DnsServerIp", 5, 16, FieldKind::DnsList},
    {0x04, 0x01, nullptr, "PartitionNumber", 4, 4, FieldKind::Number},
    {0x04, 0x01, nullptr, "PartitionStart", 8, 8, FieldKind::Number},
    {0x04, 0x01, nullptr, "PartitionSize", 16, 8, FieldKind::Number},
    {0x04, 0x01, nullptr, "Signature", 24, 16, FieldKind::Bytes},
    {0x04, 0x01, nullptr, "MBRType", 40, 1, FieldKind::Number},
    {0x04, 0x01, nullptr, "SignatureType", 41, 1, FieldKind::Number},
    {0x04, 0x02, nullptr, "BootEntry", 4, 4, FieldKind::Number},
    {0x04, 0x02, nullptr, "PartitionStart", 8, 8, FieldKind::Number},
    {0x04, 0x02, nullptr, "PartitionSize", 16, 8, FieldKind::Number},
    {0x04, 0x03, nullptr, "Guid", 4, 16, FieldKind::Guid},
    {0x04, 0x03, nullptr, "Data", 20, 0, FieldKind::BytesRest},
    {0x04, 0x04, nullptr, "PathName", 4, 0, FieldKind::Ucs2Rest},
    {0x04, 0x05, nullptr, "Protocol", 4, 16, FieldKind::Guid},
    {0x04, 0x06, nullptr, "FvFileName", 4, 16, FieldKind::Guid},
    {0x04, 0x07, nullptr, "FvName", 4, 16, FieldKind::Guid},
    {0x04, 0x08, nullptr, "Reserved", 4, 4, FieldKind::Number},
    {0x04, 0x08, nullptr, "StartingOffset", 8, 8, FieldKind::Number},
    {0x04, 0x08, nullptr, "EndingOffset", 16, 8, FieldKind::Number},
    {0x04, 0x09, nullptr, "StartingAddress", 4, 8, FieldKind::Number},
    {0x04, 0x09, nullptr, "EndingAddress", 12, 8, FieldKind::Number},
    {0x04, 0x09, nullptr, "TypeGuid", 20, 16, FieldKind::Guid},
    {0x04, 0x09, nullptr, "Instance", 36, 2, FieldKind::Number},
    {0x05, 0x01, nullptr, "DeviceType", 4, 2, FieldKind::Number},
    {0x05, 0x01, nullptr, "StatusFlag", 6, 2, FieldKind::Number},
    {0x05, 0x01, nullptr, "Description", 8, 0, FieldKind::AsciiEnd},
};

bool SameGuid(const EFI_GUID &First, const EFI_GUID &Second) {
  const UINT8 *A = reinterpret_cast<const UINT8 *>(&First);
  const UINT8 *B = reinterpret_cast<const UINT8 *>(&Second);
  for (size_t Index = 0; Index < sizeof(EFI_GUID); ++Index) {
    if (A[Index] != B[Index]) return false;
  }
  return true;
}

EFI_GUID GuidAt(const UINT8 *Bytes) {
  EFI_GUID Guid;
  Guid.Data1 = static_cast<UINT32>(ReadLittleEndian(Bytes, 4));
  Guid.Data2 = static_cast<UINT16>(ReadLittleEndian(Bytes + 4, 2));
  Guid.Data3 = static_cast<UINT16>(ReadLittleEndian(Bytes + 6, 2));
  for (size_t Index = 0; Index < 8; ++Index) Guid.Data4[Index] = Bytes[8 + Index];
  return Guid;
}

// The Vendor-defined GUID that selects a node's name and field rows, or null.
const EFI_GUID *VendorOf(const UINT8 *Bytes, size_t Length, UINT8 Type, UINT8 SubType) {
  if (Length < 20) return nullptr;
  EFI_GUID Guid = GuidAt(Bytes + 4);
  for (const NodeName &Row : NodeNames) {
    if (Row.Type == Type && Row.SubType == SubType && Row.Vendor != nullptr && SameGuid(*Row.Vendor, Guid)) {
      return Row.Vendor;
    }
  }
  return nullptr;
}

const char *NameOf(UINT8 Type, UINT8 SubType, const EFI_GUID *Vendor) {
  for (const NodeName &Row : NodeNames) {
    if (Row.Type == Type && Row.SubType == SubType && Row.Vendor == Vendor) return Row.Name;
  }
  return nullptr;
}

std::string GuidValue(const UINT8 *Bytes) {
  EFI_GUID Guid = GuidAt(Bytes);
  std::string Text = GuidText(Guid);
  for (const KnownGuid &Known : KnownGuids) {
    if (SameGuid(*Known.Guid, Guid)) return Text + " (" + Known.Name + ")";
  }
  return Text;
}

std::string Ipv4Value(const UINT8 *Bytes) {
  return std::to_string(Bytes[0]) + "." + std::to_string(Bytes[1]) + "." + std::to_string(Bytes[2]) + "." +
         std::to_string(Bytes[3]);
}

std::string Ipv6Value(const UINT8 *Bytes) {
  std::string Text;
  char Group[6];
  for (size_t Index = 0; Index < 16; Index += 2) {
    snprintf(Group, sizeof(Group), "%s%02x%02x", Index == 0 ? "" : ":", Bytes[Index], Bytes[Index + 1]);
    Text += Group;
  }
  return Text;
}

std::string AsciiValue(const UINT8 *Bytes, size_t Count) {
  std::string Text = "\"";
  for (size_t Index = 0; Index < Count; ++Index) {
    UINT8 Character = Bytes[Index];
    if (Character >= 0x20 && Character < 0x7F && Character != '"' && Character != '\\') {
      Text += static_cast<char>(Character);
    } else {
      char Escape[8];
      snprintf(Escape, sizeof(Escape), "\\x%02X", Character);
      Text += Escape;
    }
  }
  return Text + "\"";
}

// UCS-2 text up to its NUL; characters after a NUL would be lost to a
// reader, so they show as a note.
std::string Ucs2Value(const UINT8 *Bytes, size_t Count) {
  std::u16string Text;
  size_t Index = 0;
  for (; Index + 1 < Count; Index += 2) {
    char16_t Character = static_cast<char16_t>(ReadLittleEndian(Bytes + Index, 2));
    if (Character == 0) break;
    Text += Character;
  }
  std::string Value = "\"" + Ucs2ToUtf8(Text) + "\"";
  if (Index + 1 >= Count) return Value + " (no NUL)";
  if (Index + 2 < Count) Value += " (then " + std::to_string(Count - Index - 2) + " bytes after the NUL)";
  return Value;
}

// Renders one field at Offset within the node's Length bytes and returns the
// offset after it.
size_t RenderField(const NodeField &Field, const UINT8 *Bytes, size_t Length, size_t Offset, std::string *Line) {
  *Line += std::string(" ") + Field.Name + "=";
  if (Offset > Length || (Field.Width != 0 && Length - Offset < Field.Width)) {
    *Line += "(missing)";
    return Length;
  }
  const UINT8 *At = Bytes + Offset;
  size_t Remaining = Length - Offset;
  switch (Field.Kind) {
    case FieldKind::Number:
      *Line += HexNumber(ReadLittleEndian(At, Field.Width), static_cast<unsigned>(2 * Field.Width));
      return Offset + Field.Width;
    case FieldKind::Guid:
      *Line += GuidValue(At);
      return Offset + Field.Width;
    case FieldKind::Bytes:
      *Line += HexBytes(At, Field.Width);
      return Offset + Field.Width;
    case FieldKind::Ipv4:
      *Line += Ipv4Value(At);
      return Offset + Field.Width;
    case FieldKind::Ipv6:
      *Line += Ipv6Value(At);
      return Offset + Field.Width;
    case FieldKind::AsciiFixed: {
      size_t Count = 0;
      while (Count < Field.Width && At[Count] != 0) ++Count;
      *Line += AsciiValue(At, Count);
      return Offset + Field.Width;
    }
    case FieldKind::AsciiEnd: {
      if (Remaining == 0) {
        *Line += "(missing)";
        return Length;
      }
      size_t Count = 0;
      while (Count < Remaining && At[Count] != 0) ++Count;
      *Line += AsciiValue(At, Count);
      if (Count == Remaining) {
        *Line += " (no NUL)";
        return Length;
      }
      return Offset + Count + 1;
    }
    case FieldKind::AsciiRest:
      *Line += AsciiValue(At, Remaining);
      return Length;
    case FieldKind::Ucs2Rest:
      *Line += Ucs2Value(At, Remaining);
      return Length;
    case FieldKind::NumberList:
    case FieldKind::DnsList: {
      bool Ipv4 = Field.Kind == FieldKind::DnsList && Bytes[4] == 0;
      std::string Values;
      size_t Used = 0;
      for (; Remaining - Used >= Field.Width; Used += Field.Width) {
        if (!Values.empty()) Values += ",";
        if (Field.Kind == FieldKind::NumberList) {
          Values += HexNumber(ReadLittleEndian(At + Used, Field.Width), static_cast<unsigned>(2 * Field.Width));
        } else {
          Values += Ipv4 ? Ipv4Value(At + Used) : Ipv6Value(At + Used);
        }
      }
      *Line += Values.empty() ? "(none)" : Values;
      return Offset + Used;
    }
    case FieldKind::BytesRest:
      *Line += Remaining == 0 ? "(none)" : HexBytes(At, Remaining);
      return Length;
  }
  return Length;
}

}  // namespace

std::string ExplainNode(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Node);
  size_t Length = NodeLength(Node);
  const EFI_GUID *Vendor = VendorOf(Bytes, Length, Node->Type, Node->SubType);
  const char *Name = NameOf(Node->Type, Node->SubType, Vendor);

  char Header[64];
  snprintf(Header, sizeof(Header), " %02X/%02X length %zu", Node->Type, Node->SubType, Length);
  std::string Line = std::string(Name != nullptr ? Name : "Unknown") + Header;
  std::string Fields;
  if (Name == nullptr) {
    size_t DataLength = Length > 4 ? Length - 4 : 0;
    Fields = " Data=" + (DataLength == 0 ? std::string("(none)") : HexBytes(Bytes + 4, DataLength));
  } else {
    size_t Offset = 4;
    for (const NodeField &Field : NodeFields) {
      if (Field.Type != Node->Type || Field.SubType != Node->SubType || Field.Vendor != Vendor) continue;
      Offset = RenderField(Field, Bytes, Length, Field.Offset == Follows ? Offset : Field.Offset, &Fields);
    }
    if (Offset < Length) Fields += " Extra=" + HexBytes(Bytes + Offset, Length - Offset);
  }
  return Fields.empty() ? Line : Line + ":" + Fields;
}

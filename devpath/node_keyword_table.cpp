// SPDX-License-Identifier: BSD-2-Clause
// The node keywords, each with its node and that node's field layout, family
// by family in the order of node type and subtype: each family's subtypes,
// words and layouts, then its rows. A keyword matches only when directly
// followed by '(', so no two rows can match the same text and the order
// decides nothing for the converter; where several keywords build one kind of
// node, the first of them names it in the devpath tool. At the end, the
// packed form that the converter reads, and the checks of both.
#include "devpath/node_keyword_table.h"

#include "devpath/node_table_packing.h"

namespace {

// --- Field constructors ----------------------------------------------------------
//
// A layout lists its fields in the order of the node's bytes, each as
//   Kind("Name", At{offset}, Bytes{width}, Parameter{position in the text}, ...)
// with the offset from the node's start and the text's parameters counted
// from 1. Above each layout stands the text that it reads, as the grammar
// writes it.

struct At {
  UINT16 Offset;
};
struct Bytes {
  UINT16 Width;
};
struct Parameter {
  UINT8 Position;
};

// The field starts after the zero byte that ends the text before it.
constexpr At AfterPrevious{FollowsPrevious};
// The field is as long as its text: up to its zero byte, or to the node's end.
constexpr Bytes TextSized{0};
// The field is not written in the text.
constexpr Parameter Unwritten{0};

constexpr NodeField Field(const CHAR8 *Name, At Start, Bytes Size, FieldKind Kind, FieldText Text, Parameter From,
                          FieldData Data = FieldData(UINT64{0})) {
  return {Name, Start.Offset, Size.Width, Kind, Text, From.Position, 0, Data};
}

constexpr NodeField Number(const CHAR8 *Name, At Start, Bytes Size, Parameter From, FieldText Text = FieldText::Hex) {
  return Field(Name, Start, Size, FieldKind::Number, Text, From);
}

constexpr NodeField Decimal(const CHAR8 *Name, At Start, Bytes Size, Parameter From) {
  return Number(Name, Start, Size, From, FieldText::Decimal);
}

constexpr NodeField Word(const CHAR8 *Name, At Start, Bytes Size, Parameter From, const WordTable &Words) {
  return Field(Name, Start, Size, FieldKind::Number, FieldText::Word, From, &Words);
}

// A field whose text is several parameters from From on, each read by its
// table of Words.
constexpr NodeField Composite(const CHAR8 *Name, At Start, Bytes Size, FieldText Text, Parameter From,
                              const WordTable *Words) {
  return Field(Name, Start, Size, FieldKind::Number, Text, From, Words);
}

constexpr NodeField Guid(const CHAR8 *Name, At Start, Parameter From) {
  return Field(Name, Start, Bytes{16}, FieldKind::Guid, FieldText::Guid, From);
}

// A 64-bit number stored most significant byte first.
constexpr NodeField ReversedNumber(const CHAR8 *Name, At Start, Parameter From) {
  return Field(Name, Start, Bytes{8}, FieldKind::Bytes, FieldText::ReversedHex, From);
}

constexpr NodeField Ipv4Address(const CHAR8 *Name, At Start, Parameter From) {
  return Field(Name, Start, Bytes{4}, FieldKind::Ipv4, FieldText::Ipv4, From);
}

constexpr NodeField Ipv6Address(const CHAR8 *Name, At Start, Parameter From) {
  return Field(Name, Start, Bytes{16}, FieldKind::Ipv6, FieldText::Ipv6, From);
}

// 8-bit characters, then a zero byte.
constexpr NodeField AsciiString(const CHAR8 *Name, At Start, Parameter From) {
  return Field(Name, Start, TextSized, FieldKind::AsciiEnd, FieldText::Characters, From);
}

constexpr NodeField HexBytes(const CHAR8 *Name, At Start, Bytes Size, Parameter From) {
  return Field(Name, Start, Size, FieldKind::Bytes, FieldText::HexBytes, From);
}

// A field that the keyword fixes: it is not written in the text.
constexpr NodeField Fixed(const CHAR8 *Name, At Start, Bytes Size, UINT64 Value) {
  return Field(Name, Start, Size, FieldKind::Number, FieldText::None, Unwritten, Value);
}

constexpr NodeField Reserved(At Start, Bytes Size) { return Fixed("Reserved", Start, Size, 0); }

constexpr NodeField FixedGuid(const CHAR8 *Name, At Start, const EFI_GUID *Value) {
  return Field(Name, Start, Bytes{16}, FieldKind::Guid, FieldText::None, Unwritten, Value);
}

// A text field that the keyword fixes as the empty text: its zero byte alone.
constexpr NodeField EmptyString(const CHAR8 *Name, At Start) {
  return Field(Name, Start, TextSized, FieldKind::AsciiEnd, FieldText::None, Unwritten);
}

// A field read only when the parameter Requires is written too.
constexpr NodeField ReadWith(NodeField Result, Parameter Requires) {
  Result.Requires = Requires.Position;
  return Result;
}

// --- Row constructors ------------------------------------------------------------

template <UINTN Count>
constexpr NodeLayout LayoutOf(const NodeField (&Fields)[Count]) {
  // The array is taken by reference so that Count is deduced and cannot disagree with the fields.
  // Only its address is kept, so it must be a static constant, and the cast leaves room for at
  // most 255 fields.
  return {Fields, static_cast<UINT8>(Count)};
}

template <UINTN Count>
constexpr NodeKeyword FixedNode(const CHAR16 *Keyword, UINT8 Type, UINT8 SubType, UINT16 Length,
                                const NodeField (&Fields)[Count]) {
  // Length is the whole node and does not depend on the text. RowFitsItsLayout rejects a row of
  // this shape that has a field sized by its text.
  return {Keyword, Type, SubType, NodeShape::Fixed, Length, ParseLayoutNode, LayoutOf(Fields)};
}

template <UINTN Count>
constexpr NodeKeyword VariableNode(const CHAR16 *Keyword, UINT8 Type, UINT8 SubType, UINT16 Length,
                                   const NodeField (&Fields)[Count], NodeParser Parser = ParseLayoutNode) {
  // Length is the part that is there even when the texts are empty, including the zero byte of
  // each terminated string: AcpiEx has 16 bytes up to its strings and three terminators, so 19.
  // AcpiAdr and Dns pass their own parser because the layout builder cannot store their fields.
  return {Keyword, Type, SubType, NodeShape::Variable, Length, Parser, LayoutOf(Fields)};
}

constexpr NodeKeyword GenericNode(const CHAR16 *Keyword, UINT8 Type, NodeParser Parser = ParseTypedGenericNode) {
  // A generic row has no layout, so the work is left to Parser, and the length of 4 is the header
  // alone. RowFitsItsLayout checks only that the layout is empty.
  return {Keyword, Type, 0, NodeShape::Generic, 4, Parser, {nullptr, 0}};
}

// --- The generic node of any type ----------------------------------------------------

constexpr NodeKeyword PathRows[] = {GenericNode(u"Path", 0, ParsePathNode)};

// --- Hardware (type 1) ---------------------------------------------------------------

namespace HardwareNode {
constexpr UINT8 Pci = 0x01, PcCard = 0x02, MemoryMapped = 0x03, Vendor = 0x04, Controller = 0x05, Bmc = 0x06;
}  // namespace HardwareNode

// Pci(Device,Function): the node holds the function first.
constexpr NodeField PciFields[] = {
    Number("Function", At{4}, Bytes{1}, Parameter{2}),
    Number("Device", At{5}, Bytes{1}, Parameter{1}),
};
// PcCard(Function)
constexpr NodeField PcCardFields[] = {Number("FunctionNumber", At{4}, Bytes{1}, Parameter{1})};
// MemoryMapped(EfiMemoryType,StartingAddress,EndingAddress)
constexpr NodeField MemoryMappedFields[] = {
    Number("MemoryType", At{4}, Bytes{4}, Parameter{1}),
    Number("StartAddress", At{8}, Bytes{8}, Parameter{2}),
    Number("EndAddress", At{16}, Bytes{8}, Parameter{3}),
};
// VenHw(Guid,Data), and VenMsg and VenMedia alike: vendor-defined nodes of any
// GUID.
constexpr NodeField VendorFields[] = {
    Guid("Guid", At{4}, Parameter{1}),
    Field("Data", At{20}, TextSized, FieldKind::BytesRest, FieldText::HexBytes, Parameter{2}),
};
// Ctrl(Controller)
constexpr NodeField CtrlFields[] = {Number("ControllerNumber", At{4}, Bytes{4}, Parameter{1})};
// BMC(Type,Address): the address is always written in hexadecimal.
constexpr NodeField BmcFields[] = {
    Number("InterfaceType", At{4}, Bytes{1}, Parameter{1}),
    Number("BaseAddress", At{5}, Bytes{8}, Parameter{2}, FieldText::HexDigits),
};

constexpr NodeKeyword HardwareRows[] = {
    //         keyword           type                  subtype                     length  layout
    GenericNode(u"HardwarePath", HARDWARE_DEVICE_PATH),
    FixedNode(u"Pci",            HARDWARE_DEVICE_PATH, HardwareNode::Pci,          6,      PciFields),
    FixedNode(u"PcCard",         HARDWARE_DEVICE_PATH, HardwareNode::PcCard,       5,      PcCardFields),
    FixedNode(u"MemoryMapped",   HARDWARE_DEVICE_PATH, HardwareNode::MemoryMapped, 24,     MemoryMappedFields),
    VariableNode(u"VenHw",       HARDWARE_DEVICE_PATH, HardwareNode::Vendor,       20,     VendorFields),
    FixedNode(u"Ctrl",           HARDWARE_DEVICE_PATH, HardwareNode::Controller,   8,      CtrlFields),
    FixedNode(u"BMC",            HARDWARE_DEVICE_PATH, HardwareNode::Bmc,          13,     BmcFields),
};

// --- ACPI (type 2) -------------------------------------------------------------------

namespace AcpiNode {
constexpr UINT8 HidUid = 0x01, Expanded = 0x02, Adr = 0x03;
}  // namespace AcpiNode

// Acpi(HID,UID)
constexpr NodeField AcpiFields[] = {
    Number("HID", At{4}, Bytes{4}, Parameter{1}, FieldText::EisaId),
    Number("UID", At{8}, Bytes{4}, Parameter{2}),
};
// PciRoot(UID) and the other nodes of a fixed HID PNP<Product>.
template <UINT16 Product>
constexpr NodeField FixedHidAcpiFields[] = {
    Fixed("HID", At{4}, Bytes{4}, PnpId(Product)),
    Number("UID", At{8}, Bytes{4}, Parameter{1}),
};
// AcpiEx(HID,CID,UID,HIDSTR,CIDSTR,UIDSTR): the node holds HID, UID, CID and
// the strings HID, UID, CID.
constexpr NodeField AcpiExFields[] = {
    Number("HID", At{4}, Bytes{4}, Parameter{1}, FieldText::EisaId),
    Number("UID", At{8}, Bytes{4}, Parameter{3}),
    Number("CID", At{12}, Bytes{4}, Parameter{2}, FieldText::EisaId),
    AsciiString("HIDSTR", At{16}, Parameter{4}),
    AsciiString("UIDSTR", AfterPrevious, Parameter{6}),
    AsciiString("CIDSTR", AfterPrevious, Parameter{5}),
};
// AcpiExp(HID,CID,UIDSTR): the HID and CID strings are empty, and the UID is 0.
constexpr NodeField AcpiExpFields[] = {
    Number("HID", At{4}, Bytes{4}, Parameter{1}, FieldText::EisaId),
    Fixed("UID", At{8}, Bytes{4}, 0),
    Number("CID", At{12}, Bytes{4}, Parameter{2}, FieldText::OptionalEisaId),
    EmptyString("HIDSTR", At{16}),
    AsciiString("UIDSTR", AfterPrevious, Parameter{3}),
    EmptyString("CIDSTR", AfterPrevious),
};
// AcpiAdr(DisplayDevice,...): one 4-byte _ADR value per parameter.
constexpr NodeField AcpiAdrFields[] = {
    Field("ADR", At{4}, Bytes{4}, FieldKind::NumberList, FieldText::EachParameter, Parameter{1}),
};

constexpr NodeKeyword AcpiRows[] = {
    //         keyword           type              subtype             length  layout
    GenericNode(u"AcpiPath",     ACPI_DEVICE_PATH),
    FixedNode(u"Acpi",           ACPI_DEVICE_PATH, AcpiNode::HidUid,   12,     AcpiFields),
    FixedNode(u"PciRoot",        ACPI_DEVICE_PATH, AcpiNode::HidUid,   12,     FixedHidAcpiFields<0x0A03>),
    FixedNode(u"PcieRoot",       ACPI_DEVICE_PATH, AcpiNode::HidUid,   12,     FixedHidAcpiFields<0x0A08>),
    FixedNode(u"Floppy",         ACPI_DEVICE_PATH, AcpiNode::HidUid,   12,     FixedHidAcpiFields<0x0604>),
    FixedNode(u"Keyboard",       ACPI_DEVICE_PATH, AcpiNode::HidUid,   12,     FixedHidAcpiFields<0x0301>),
    FixedNode(u"Serial",         ACPI_DEVICE_PATH, AcpiNode::HidUid,   12,     FixedHidAcpiFields<0x0501>),
    FixedNode(u"ParallelPort",   ACPI_DEVICE_PATH, AcpiNode::HidUid,   12,     FixedHidAcpiFields<0x0401>),
    VariableNode(u"AcpiEx",      ACPI_DEVICE_PATH, AcpiNode::Expanded, 19,     AcpiExFields),
    VariableNode(u"AcpiExp",     ACPI_DEVICE_PATH, AcpiNode::Expanded, 19,     AcpiExpFields),
    VariableNode(u"AcpiAdr",     ACPI_DEVICE_PATH, AcpiNode::Adr,      4,      AcpiAdrFields, ParseAcpiAdrNode),
};

// --- Messaging (type 3) --------------------------------------------------------------

namespace MessagingNode {
constexpr UINT8 Atapi = 0x01, Scsi = 0x02, FibreChannel = 0x03, Ieee1394 = 0x04, Usb = 0x05, I2o = 0x06,
                Infiniband = 0x09, Vendor = 0x0A, MacAddress = 0x0B, Ipv4 = 0x0C, Ipv6 = 0x0D, Uart = 0x0E,
                UsbClass = 0x0F, UsbWwid = 0x10, LogicalUnit = 0x11, Sata = 0x12, Iscsi = 0x13, Vlan = 0x14,
                FibreChannelEx = 0x15, SasEx = 0x16, NvmeNamespace = 0x17, Uri = 0x18, Ufs = 0x19, Sd = 0x1A,
                Bluetooth = 0x1B, WiFi = 0x1C, Emmc = 0x1D, BluetoothLe = 0x1E, Dns = 0x1F;
}  // namespace MessagingNode

// Buses and storage, subtypes 0x01 to 0x09.

constexpr ParameterWord AtaChannels[] = {{u"Primary", 0}, {u"Secondary", 1}};
constexpr ParameterWord AtaDrives[] = {{u"Master", 0}, {u"Slave", 1}};
constexpr WordTable AtaChannelWords = WordsOrNumber(AtaChannels);
constexpr WordTable AtaDriveWords = WordsOrNumber(AtaDrives);

// Ata(Controller,Drive,LUN)
constexpr NodeField AtaFields[] = {
    Word("PrimarySecondary", At{4}, Bytes{1}, Parameter{1}, AtaChannelWords),
    Word("SlaveMaster", At{5}, Bytes{1}, Parameter{2}, AtaDriveWords),
    Number("Lun", At{6}, Bytes{2}, Parameter{3}),
};
// Scsi(PUN,LUN)
constexpr NodeField ScsiFields[] = {
    Number("Target", At{4}, Bytes{2}, Parameter{1}),
    Number("Lun", At{6}, Bytes{2}, Parameter{2}),
};
// Fibre(WWN,LUN)
constexpr NodeField FibreFields[] = {
    Reserved(At{4}, Bytes{4}),
    Number("WWN", At{8}, Bytes{8}, Parameter{1}),
    Number("Lun", At{16}, Bytes{8}, Parameter{2}),
};
// I1394(GUID): a 64-bit number always written in hexadecimal.
constexpr NodeField I1394Fields[] = {
    Reserved(At{4}, Bytes{4}),
    Number("Guid", At{8}, Bytes{8}, Parameter{1}, FieldText::HexDigits),
};
// USB(Port,Interface)
constexpr NodeField UsbFields[] = {
    Number("ParentPort", At{4}, Bytes{1}, Parameter{1}),
    Number("Interface", At{5}, Bytes{1}, Parameter{2}),
};
// I2O(TID)
constexpr NodeField I2oFields[] = {Number("Tid", At{4}, Bytes{4}, Parameter{1})};
// Infiniband(Flags,Guid,ServiceId,TargetId,DeviceId)
constexpr NodeField InfinibandFields[] = {
    Number("ResourceFlags", At{4}, Bytes{4}, Parameter{1}),
    Guid("PortGid", At{8}, Parameter{2}),
    Number("ServiceId", At{24}, Bytes{8}, Parameter{3}),
    Number("TargetPortId", At{32}, Bytes{8}, Parameter{4}),
    Number("DeviceId", At{40}, Bytes{8}, Parameter{5}),
};

constexpr NodeKeyword MessagingBusRows[] = {
    //         keyword           type                   subtype                      length  layout
    GenericNode(u"Msg",          MESSAGING_DEVICE_PATH),
    FixedNode(u"Ata",            MESSAGING_DEVICE_PATH, MessagingNode::Atapi,        8,      AtaFields),
    FixedNode(u"Scsi",           MESSAGING_DEVICE_PATH, MessagingNode::Scsi,         8,      ScsiFields),
    FixedNode(u"Fibre",          MESSAGING_DEVICE_PATH, MessagingNode::FibreChannel, 24,     FibreFields),
    FixedNode(u"I1394",          MESSAGING_DEVICE_PATH, MessagingNode::Ieee1394,     16,     I1394Fields),
    FixedNode(u"USB",            MESSAGING_DEVICE_PATH, MessagingNode::Usb,          6,      UsbFields),
    FixedNode(u"I2O",            MESSAGING_DEVICE_PATH, MessagingNode::I2o,          8,      I2oFields),
    FixedNode(u"Infiniband",     MESSAGING_DEVICE_PATH, MessagingNode::Infiniband,   48,     InfinibandFields),
};

// Vendor-defined messaging nodes, subtype 0x0A: any GUID (VenMsg, laid out
// as VenHw), the terminal types, the UART flow control, SAS and the debug port.

constexpr EFI_GUID PcAnsiGuid = {0xE0C14753, 0xF9BE, 0x11D2, {0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
constexpr EFI_GUID Vt100Guid = {0xDFA66065, 0xB419, 0x11D3, {0x9A, 0x2D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
constexpr EFI_GUID Vt100PlusGuid = {0x7BAEC70B, 0x57E0, 0x4C76, {0x8E, 0x87, 0x2F, 0x9E, 0x28, 0x08, 0x83, 0x43}};
constexpr EFI_GUID VtUtf8Guid = {0xAD15A0D6, 0x8BEC, 0x4ACF, {0xA0, 0x73, 0xD0, 0x1D, 0xE7, 0x7E, 0x2D, 0x88}};
constexpr EFI_GUID UartFlowControlGuid = {
    0x37499A9D, 0x542F, 0x4C89, {0xA0, 0x26, 0x35, 0xDA, 0x14, 0x20, 0x94, 0xE4}};
constexpr EFI_GUID SasDevicePathGuid = {0xD487DDB4, 0x008B, 0x11D9, {0xAF, 0xDC, 0x00, 0x10, 0x83, 0xFF, 0xCA, 0x4D}};
constexpr EFI_GUID DebugPortGuid = {0xEBA4E8D2, 0x3858, 0x41EC, {0xA2, 0x81, 0x26, 0x47, 0xBA, 0x96, 0x60, 0xD0}};

constexpr ParameterWord FlowControls[] = {{u"XonXoff", 2}, {u"Hardware", 1}, {u"None", 0}};
// A flow control map is never read as a number; the words that give the value
// of any other text name it in the devpath tool.
constexpr WordTable FlowControlWords = WordsOrFixed(FlowControls, 0);

constexpr ParameterWord SasDeviceTypes[] = {
    {u"NoTopology", NoTopologyDevice}, {u"SAS", SasDevice}, {u"SATA", SataDevice}};
constexpr ParameterWord SasLocations[] = {{u"Internal", 0}, {u"External", 1}};
constexpr ParameterWord SasConnections[] = {{u"Direct", 0}, {u"Expanded", 1}};

}  // namespace

constexpr WordTable SasTopologyWords[] = {
    WordsOrNumber(SasDeviceTypes),
    WordsOrNumber(SasLocations),
    WordsOrNumber(SasConnections),
};

namespace {

// VenPcAnsi(), VenVt100(), VenVt100Plus(), VenUtf8() and DebugPort(): the
// GUID alone.
template <const EFI_GUID *VendorGuid>
constexpr NodeField FixedVendorFields[] = {FixedGuid("Guid", At{4}, VendorGuid)};
// UartFlowCtrl(Map)
constexpr NodeField UartFlowCtrlFields[] = {
    FixedGuid("Guid", At{4}, &UartFlowControlGuid),
    Word("FlowControlMap", At{20}, Bytes{4}, Parameter{1}, FlowControlWords),
};
// SAS(Address,LUN,RTP,SASSATA,Location,Connect,DriveBay,Reserved)
constexpr NodeField SasFields[] = {
    FixedGuid("Guid", At{4}, &SasDevicePathGuid),
    Number("Reserved", At{20}, Bytes{4}, Parameter{8}),
    Number("SasAddress", At{24}, Bytes{8}, Parameter{1}),
    Number("Lun", At{32}, Bytes{8}, Parameter{2}),
    Composite("DeviceTopology", At{40}, Bytes{2}, FieldText::SasTopology, Parameter{4}, SasTopologyWords),
    Number("RelativeTargetPort", At{42}, Bytes{2}, Parameter{3}),
};

constexpr NodeKeyword MessagingVendorRows[] = {
    //         keyword           type                   subtype                length  layout
    VariableNode(u"VenMsg",      MESSAGING_DEVICE_PATH, MessagingNode::Vendor, 20,     VendorFields),
    FixedNode(u"VenPcAnsi",      MESSAGING_DEVICE_PATH, MessagingNode::Vendor, 20,     FixedVendorFields<&PcAnsiGuid>),
    FixedNode(u"VenVt100",       MESSAGING_DEVICE_PATH, MessagingNode::Vendor, 20,     FixedVendorFields<&Vt100Guid>),
    FixedNode(u"VenVt100Plus",   MESSAGING_DEVICE_PATH, MessagingNode::Vendor, 20, FixedVendorFields<&Vt100PlusGuid>),
    FixedNode(u"VenUtf8",        MESSAGING_DEVICE_PATH, MessagingNode::Vendor, 20,     FixedVendorFields<&VtUtf8Guid>),
    FixedNode(u"UartFlowCtrl",   MESSAGING_DEVICE_PATH, MessagingNode::Vendor, 24,     UartFlowCtrlFields),
    FixedNode(u"SAS",            MESSAGING_DEVICE_PATH, MessagingNode::Vendor, 44,     SasFields),
    FixedNode(u"DebugPort",      MESSAGING_DEVICE_PATH, MessagingNode::Vendor, 20, FixedVendorFields<&DebugPortGuid>),
};

// Network and serial line, subtypes 0x0B to 0x0E.

constexpr ParameterWord NetworkProtocols[] = {{u"UDP", 17}, {u"TCP", 6}};
constexpr ParameterWord Ipv4AddressTypes[] = {{u"Static", 1}, {u"DHCP", 0}};
constexpr ParameterWord Ipv6Origins[] = {{u"Static", 0}, {u"StatelessAutoConfigure", 1}, {u"StatefulAutoConfigure", 2}};
constexpr ParameterWord BaudRates[] = {{u"DEFAULT", 115200}};
constexpr ParameterWord DataBits[] = {{u"DEFAULT", 8}};
constexpr ParameterWord Parities[] = {{u"D", 0}, {u"N", 1}, {u"E", 2}, {u"O", 3}, {u"M", 4}, {u"S", 5}};
constexpr ParameterWord StopBits[] = {{u"D", 0}, {u"1", 1}, {u"1.5", 2}, {u"2", 3}};
constexpr WordTable NetworkProtocolWords = WordsOrNumber(NetworkProtocols);
constexpr WordTable Ipv4AddressTypeWords = WordsOrFixed(Ipv4AddressTypes, 0);
constexpr WordTable Ipv6OriginWords = WordsOrFixed(Ipv6Origins, 2);
constexpr WordTable BaudRateWords = WordsOrNumber(BaudRates);
constexpr WordTable DataBitsWords = WordsOrNumber(DataBits);
// Parity goes by the first character alone.
constexpr WordTable ParityWords = FirstCharactersOrNumber(Parities);
constexpr WordTable StopBitsWords = WordsOrNumber(StopBits);

// MAC(MacAddr,IfType)
constexpr NodeField MacFields[] = {
    Field("MacAddress", At{4}, Bytes{32}, FieldKind::Bytes, FieldText::MacAddress, Parameter{1}),
    Number("IfType", At{36}, Bytes{1}, Parameter{2}),
};
// IPv4(RemoteIp,Protocol,Type,LocalIp,Gateway,SubnetMask): gateway and subnet
// mask are read only when both are written.
constexpr NodeField Ipv4Fields[] = {
    Ipv4Address("LocalIp", At{4}, Parameter{4}),
    Ipv4Address("RemoteIp", At{8}, Parameter{1}),
    Fixed("LocalPort", At{12}, Bytes{2}, 0),
    Fixed("RemotePort", At{14}, Bytes{2}, 0),
    Word("Protocol", At{16}, Bytes{2}, Parameter{2}, NetworkProtocolWords),
    Word("StaticIp", At{18}, Bytes{1}, Parameter{3}, Ipv4AddressTypeWords),
    ReadWith(Ipv4Address("GatewayIp", At{19}, Parameter{5}), Parameter{6}),
    ReadWith(Ipv4Address("SubnetMask", At{23}, Parameter{6}), Parameter{5}),
};
// IPv6(RemoteIp,Protocol,IpAddressOrigin,LocalIp,PrefixLength,Gateway): prefix
// length and gateway are read only when both are written.
constexpr NodeField Ipv6Fields[] = {
    Ipv6Address("LocalIp", At{4}, Parameter{4}),
    Ipv6Address("RemoteIp", At{20}, Parameter{1}),
    Fixed("LocalPort", At{36}, Bytes{2}, 0),
    Fixed("RemotePort", At{38}, Bytes{2}, 0),
    Word("Protocol", At{40}, Bytes{2}, Parameter{2}, NetworkProtocolWords),
    Word("IpAddressOrigin", At{42}, Bytes{1}, Parameter{3}, Ipv6OriginWords),
    ReadWith(Decimal("PrefixLength", At{43}, Bytes{1}, Parameter{5}), Parameter{6}),
    ReadWith(Ipv6Address("GatewayIp", At{44}, Parameter{6}), Parameter{5}),
};
// Uart(BaudRate,DataBits,Parity,StopBits)
constexpr NodeField UartFields[] = {
    Reserved(At{4}, Bytes{4}),
    Word("BaudRate", At{8}, Bytes{8}, Parameter{1}, BaudRateWords),
    Word("DataBits", At{16}, Bytes{1}, Parameter{2}, DataBitsWords),
    Word("Parity", At{17}, Bytes{1}, Parameter{3}, ParityWords),
    Word("StopBits", At{18}, Bytes{1}, Parameter{4}, StopBitsWords),
};

constexpr NodeKeyword MessagingNetworkRows[] = {
    //         keyword           type                   subtype                    length  layout
    FixedNode(u"MAC",            MESSAGING_DEVICE_PATH, MessagingNode::MacAddress, 37,     MacFields),
    FixedNode(u"IPv4",           MESSAGING_DEVICE_PATH, MessagingNode::Ipv4,       27,     Ipv4Fields),
    FixedNode(u"IPv6",           MESSAGING_DEVICE_PATH, MessagingNode::Ipv6,       60,     Ipv6Fields),
    FixedNode(u"Uart",           MESSAGING_DEVICE_PATH, MessagingNode::Uart,       19,     UartFields),
};

// USB classes and the USB WWID, subtypes 0x0F and 0x10.

// UsbClass(VID,PID,Class,SubClass,Protocol): an empty parameter matches any
// (all ones).
constexpr NodeField UsbClassFields[] = {
    Number("VendorId", At{4}, Bytes{2}, Parameter{1}, FieldText::HexOrAllOnes),
    Number("ProductId", At{6}, Bytes{2}, Parameter{2}, FieldText::HexOrAllOnes),
    Number("DeviceClass", At{8}, Bytes{1}, Parameter{3}, FieldText::HexOrAllOnes),
    Number("DeviceSubClass", At{9}, Bytes{1}, Parameter{4}, FieldText::HexOrAllOnes),
    Number("DeviceProtocol", At{10}, Bytes{1}, Parameter{5}, FieldText::HexOrAllOnes),
};
// UsbAudio(VID,PID,SubClass,Protocol) and the other keywords of one class.
template <UINT8 Class>
constexpr NodeField UsbFixedClassFields[] = {
    Number("VendorId", At{4}, Bytes{2}, Parameter{1}, FieldText::HexOrAllOnes),
    Number("ProductId", At{6}, Bytes{2}, Parameter{2}, FieldText::HexOrAllOnes),
    Fixed("DeviceClass", At{8}, Bytes{1}, Class),
    Number("DeviceSubClass", At{9}, Bytes{1}, Parameter{3}, FieldText::HexOrAllOnes),
    Number("DeviceProtocol", At{10}, Bytes{1}, Parameter{4}, FieldText::HexOrAllOnes),
};
// UsbDeviceFirmwareUpdate(VID,PID,Protocol) and the other keywords of one
// class and subclass.
template <UINT8 Class, UINT8 SubClass>
constexpr NodeField UsbFixedSubClassFields[] = {
    Number("VendorId", At{4}, Bytes{2}, Parameter{1}, FieldText::HexOrAllOnes),
    Number("ProductId", At{6}, Bytes{2}, Parameter{2}, FieldText::HexOrAllOnes),
    Fixed("DeviceClass", At{8}, Bytes{1}, Class),
    Fixed("DeviceSubClass", At{9}, Bytes{1}, SubClass),
    Number("DeviceProtocol", At{10}, Bytes{1}, Parameter{3}, FieldText::HexOrAllOnes),
};
// UsbWwid(VID,PID,InterfaceNumber,"WWID"): the serial number's characters,
// without a pair of enclosing double quotes and without a terminator.
constexpr NodeField UsbWwidFields[] = {
    Number("InterfaceNumber", At{4}, Bytes{2}, Parameter{3}),
    Number("VendorId", At{6}, Bytes{2}, Parameter{1}),
    Number("ProductId", At{8}, Bytes{2}, Parameter{2}),
    Field("SerialNumber", At{10}, TextSized, FieldKind::Ucs2Rest, FieldText::QuotedCharacters, Parameter{4}),
};

constexpr NodeKeyword MessagingUsbRows[] = {
    //         keyword                  type                   subtype                  length  layout
    FixedNode(u"UsbClass",              MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11, UsbClassFields),
    FixedNode(u"UsbAudio",              MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11, UsbFixedClassFields<0x01>),
    FixedNode(u"UsbCDCControl",         MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11, UsbFixedClassFields<0x02>),
    FixedNode(u"UsbHID",                MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11, UsbFixedClassFields<0x03>),
    FixedNode(u"UsbImage",              MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11, UsbFixedClassFields<0x06>),
    FixedNode(u"UsbPrinter",            MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11, UsbFixedClassFields<0x07>),
    FixedNode(u"UsbMassStorage",        MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11, UsbFixedClassFields<0x08>),
    FixedNode(u"UsbHub",                MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11, UsbFixedClassFields<0x09>),
    FixedNode(u"UsbCDCData",            MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11, UsbFixedClassFields<0x0A>),
    FixedNode(u"UsbSmartCard",          MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11, UsbFixedClassFields<0x0B>),
    FixedNode(u"UsbVideo",              MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11, UsbFixedClassFields<0x0E>),
    FixedNode(u"UsbDiagnostic",         MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11, UsbFixedClassFields<0xDC>),
    FixedNode(u"UsbWireless",           MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11, UsbFixedClassFields<0xE0>),
    FixedNode(u"UsbDeviceFirmwareUpdate", MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11,
              UsbFixedSubClassFields<0xFE, 0x01>),
    FixedNode(u"UsbIrdaBridge",         MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11,
              UsbFixedSubClassFields<0xFE, 0x02>),
    FixedNode(u"UsbTestAndMeasurement", MESSAGING_DEVICE_PATH, MessagingNode::UsbClass, 11,
              UsbFixedSubClassFields<0xFE, 0x03>),
    VariableNode(u"UsbWwid",            MESSAGING_DEVICE_PATH, MessagingNode::UsbWwid,  10, UsbWwidFields),
};

// Later storage and network kinds, subtypes 0x11 to 0x1F.

constexpr ParameterWord IscsiProtocols[] = {{u"", 0}, {u"TCP", 0}, {u"UDP", 1}};
constexpr WordTable IscsiProtocolWords = WordsOrFixed(IscsiProtocols, 1);
constexpr ParameterWord HeaderDigests[] = {{u"CRC32C", 0x0002}, {u"None", 0}};
constexpr ParameterWord DataDigests[] = {{u"CRC32C", 0x0008}, {u"None", 0}};
constexpr ParameterWord Authentications[] = {{u"None", 0x0800}, {u"CHAP_UNI", 0x1000}, {u"CHAP_BI", 0}};

}  // namespace

// Each login option bit is set only by its exact word.
constexpr WordTable IscsiLoginWords[] = {
    WordsOrFixed(HeaderDigests, 0),
    WordsOrFixed(DataDigests, 0),
    WordsOrFixed(Authentications, 0),
};

namespace {

// Unit(LUN)
constexpr NodeField UnitFields[] = {Number("Lun", At{4}, Bytes{1}, Parameter{1})};
// Sata(HBAPort,PortMultiplierPort,LUN): a port multiplier port of 0xFFFF (an
// empty parameter) means the device is attached directly.
constexpr NodeField SataFields[] = {
    Number("HBAPortNumber", At{4}, Bytes{2}, Parameter{1}),
    Number("PortMultiplierPortNumber", At{6}, Bytes{2}, Parameter{2}, FieldText::HexOrAllOnes),
    Number("Lun", At{8}, Bytes{2}, Parameter{3}),
};
// iSCSI(TargetName,PortalGroup,LUN,HeaderDigest,DataDigest,Authentication,
// Protocol): the target name is one byte per character, then a zero byte.
constexpr NodeField IscsiFields[] = {
    Word("NetworkProtocol", At{4}, Bytes{2}, Parameter{7}, IscsiProtocolWords),
    Composite("LoginOption", At{6}, Bytes{2}, FieldText::IscsiLoginOptions, Parameter{4}, IscsiLoginWords),
    ReversedNumber("Lun", At{8}, Parameter{3}),
    Number("TargetPortalGroupTag", At{16}, Bytes{2}, Parameter{2}),
    AsciiString("TargetName", At{18}, Parameter{1}),
};
// Vlan(VlanId)
constexpr NodeField VlanFields[] = {Decimal("VlanId", At{4}, Bytes{2}, Parameter{1})};
// FibreEx(WWN,LUN)
constexpr NodeField FibreExFields[] = {
    Reserved(At{4}, Bytes{4}),
    ReversedNumber("WWN", At{8}, Parameter{1}),
    ReversedNumber("Lun", At{16}, Parameter{2}),
};
// SasEx(Address,LUN,RTP,SASSATA,Location,Connect,DriveBay)
constexpr NodeField SasExFields[] = {
    ReversedNumber("SasAddress", At{4}, Parameter{1}),
    ReversedNumber("Lun", At{12}, Parameter{2}),
    Composite("DeviceTopology", At{20}, Bytes{2}, FieldText::SasTopology, Parameter{4}, SasTopologyWords),
    Number("RelativeTargetPort", At{22}, Bytes{2}, Parameter{3}),
};
// NVMe(NSID,EUI)
constexpr NodeField NvmeFields[] = {
    Number("NamespaceId", At{4}, Bytes{4}, Parameter{1}),
    Field("EUI64", At{8}, Bytes{8}, FieldKind::Bytes, FieldText::Eui64, Parameter{2}),
};
// Uri(Uri): its characters, one byte each and without a terminator.
constexpr NodeField UriFields[] = {
    Field("Uri", At{4}, TextSized, FieldKind::AsciiRest, FieldText::FittedCharacters, Parameter{1}),
};
// UFS(PUN,LUN)
constexpr NodeField UfsFields[] = {
    Number("Pun", At{4}, Bytes{1}, Parameter{1}),
    Number("Lun", At{5}, Bytes{1}, Parameter{2}),
};
// SD(Slot) and eMMC(Slot)
constexpr NodeField SlotFields[] = {Number("SlotNumber", At{4}, Bytes{1}, Parameter{1})};
// Bluetooth(Address)
constexpr NodeField BluetoothFields[] = {HexBytes("BDAddr", At{4}, Bytes{6}, Parameter{1})};
// Wi-Fi(SSID): at most 32 characters, without a terminator when there are 32.
constexpr NodeField WiFiFields[] = {
    Field("SSId", At{4}, Bytes{32}, FieldKind::AsciiFixed, FieldText::Characters, Parameter{1}),
};
// BluetoothLE(Address,AddressType)
constexpr NodeField BluetoothLeFields[] = {
    HexBytes("BDAddr", At{4}, Bytes{6}, Parameter{1}),
    Number("AddressType", At{10}, Bytes{1}, Parameter{2}),
};
// Dns(Address,...): the family flag, then one address per parameter.
constexpr NodeField DnsFields[] = {
    Number("IsIPv6", At{4}, Bytes{1}, Unwritten, FieldText::AddressFamily),
    Field("DnsServerIp", At{5}, Bytes{16}, FieldKind::DnsList, FieldText::EachParameter, Parameter{1}),
};

constexpr NodeKeyword MessagingLaterRows[] = {
    //         keyword           type                   subtype                        length  layout
    FixedNode(u"Unit",           MESSAGING_DEVICE_PATH, MessagingNode::LogicalUnit,    5,      UnitFields),
    FixedNode(u"Sata",           MESSAGING_DEVICE_PATH, MessagingNode::Sata,           10,     SataFields),
    VariableNode(u"iSCSI",       MESSAGING_DEVICE_PATH, MessagingNode::Iscsi,          19,     IscsiFields),
    FixedNode(u"Vlan",           MESSAGING_DEVICE_PATH, MessagingNode::Vlan,           6,      VlanFields),
    FixedNode(u"FibreEx",        MESSAGING_DEVICE_PATH, MessagingNode::FibreChannelEx, 24,     FibreExFields),
    FixedNode(u"SasEx",          MESSAGING_DEVICE_PATH, MessagingNode::SasEx,          24,     SasExFields),
    FixedNode(u"NVMe",           MESSAGING_DEVICE_PATH, MessagingNode::NvmeNamespace,  16,     NvmeFields),
    VariableNode(u"Uri",         MESSAGING_DEVICE_PATH, MessagingNode::Uri,            4,      UriFields),
    FixedNode(u"UFS",            MESSAGING_DEVICE_PATH, MessagingNode::Ufs,            6,      UfsFields),
    FixedNode(u"SD",             MESSAGING_DEVICE_PATH, MessagingNode::Sd,             5,      SlotFields),
    FixedNode(u"Bluetooth",      MESSAGING_DEVICE_PATH, MessagingNode::Bluetooth,      10,     BluetoothFields),
    FixedNode(u"Wi-Fi",          MESSAGING_DEVICE_PATH, MessagingNode::WiFi,           36,     WiFiFields),
    FixedNode(u"eMMC",           MESSAGING_DEVICE_PATH, MessagingNode::Emmc,           5,      SlotFields),
    FixedNode(u"BluetoothLE",    MESSAGING_DEVICE_PATH, MessagingNode::BluetoothLe,    11,     BluetoothLeFields),
    VariableNode(u"Dns",         MESSAGING_DEVICE_PATH, MessagingNode::Dns,            5,      DnsFields, ParseDnsNode),
};

// --- Media (type 4) ------------------------------------------------------------------

namespace MediaNode {
constexpr UINT8 HardDrive = 0x01, CdRom = 0x02, Vendor = 0x03, Protocol = 0x05, FirmwareFile = 0x06,
                FirmwareVolume = 0x07, RelativeOffsetRange = 0x08, RamDisk = 0x09;
}  // namespace MediaNode

constexpr EFI_GUID VirtualDiskGuid = {0x77AB535A, 0x45FC, 0x624B, {0x55, 0x60, 0xF7, 0xB2, 0x81, 0xD1, 0xF9, 0x6E}};
constexpr EFI_GUID VirtualCdGuid = {0x3D5ABD30, 0x4175, 0x87CE, {0x6D, 0x64, 0xD2, 0xAD, 0xE5, 0x23, 0xC4, 0xBB}};
constexpr EFI_GUID PersistentVirtualDiskGuid = {
    0x5CEA02C9, 0x4D07, 0x69D3, {0x26, 0x9F, 0x44, 0x96, 0xFB, 0xE0, 0x96, 0xF9}};
constexpr EFI_GUID PersistentVirtualCdGuid = {
    0x08018188, 0x42CD, 0xBB48, {0x10, 0x0F, 0x53, 0x87, 0xD5, 0x3D, 0xED, 0x3D}};

constexpr ParameterWord PartitionFormats[] = {{u"MBR", MbrPartitionFormat}, {u"GPT", GptPartitionFormat}};
constexpr WordTable PartitionFormatWords = WordsOrFixed(PartitionFormats, 0);
// The signature types of MBR and GPT partitions are their format's values.
constexpr WordTable SignatureTypeWords = WordsOrNumber(PartitionFormats);

// HD(Partition,Type,Signature,Start,Size): the signature type decides the
// partition format and how the signature reads.
constexpr NodeField HdFields[] = {
    Decimal("PartitionNumber", At{4}, Bytes{4}, Parameter{1}),
    Number("PartitionStart", At{8}, Bytes{8}, Parameter{4}),
    Number("PartitionSize", At{16}, Bytes{8}, Parameter{5}),
    Field("Signature", At{24}, Bytes{16}, FieldKind::Bytes, FieldText::HdSignature, Parameter{3},
          &PartitionFormatWords),
    Word("MBRType", At{40}, Bytes{1}, Parameter{2}, PartitionFormatWords),
    Word("SignatureType", At{41}, Bytes{1}, Parameter{2}, SignatureTypeWords),
};
// CDROM(Entry,Start,Size)
constexpr NodeField CdromFields[] = {
    Decimal("BootEntry", At{4}, Bytes{4}, Parameter{1}),
    Number("PartitionStart", At{8}, Bytes{8}, Parameter{2}),
    Number("PartitionSize", At{16}, Bytes{8}, Parameter{3}),
};
// Media(Guid)
constexpr NodeField MediaFields[] = {Guid("Protocol", At{4}, Parameter{1})};
// FvFile(FvFileName)
constexpr NodeField FvFileFields[] = {Guid("FvFileName", At{4}, Parameter{1})};
// Fv(FvName)
constexpr NodeField FvFields[] = {Guid("FvName", At{4}, Parameter{1})};
// Offset(StartingOffset,EndingOffset)
constexpr NodeField OffsetFields[] = {
    Reserved(At{4}, Bytes{4}),
    Number("StartingOffset", At{8}, Bytes{8}, Parameter{1}),
    Number("EndingOffset", At{16}, Bytes{8}, Parameter{2}),
};
// RamDisk(StartingAddress,EndingAddress,DiskInstance,DiskTypeGuid)
constexpr NodeField RamDiskFields[] = {
    Number("StartingAddress", At{4}, Bytes{8}, Parameter{1}),
    Number("EndingAddress", At{12}, Bytes{8}, Parameter{2}),
    Guid("TypeGuid", At{20}, Parameter{4}),
    Number("Instance", At{36}, Bytes{2}, Parameter{3}),
};
// VirtualDisk(StartingAddress,EndingAddress,DiskInstance) and the other RAM
// disks of one type.
template <const EFI_GUID *DiskType>
constexpr NodeField FixedRamDiskFields[] = {
    Number("StartingAddress", At{4}, Bytes{8}, Parameter{1}),
    Number("EndingAddress", At{12}, Bytes{8}, Parameter{2}),
    FixedGuid("TypeGuid", At{20}, DiskType),
    Number("Instance", At{36}, Bytes{2}, Parameter{3}),
};

constexpr NodeKeyword MediaRows[] = {
    //         keyword                type               subtype                         length  layout
    GenericNode(u"MediaPath",         MEDIA_DEVICE_PATH),
    FixedNode(u"HD",                  MEDIA_DEVICE_PATH, MediaNode::HardDrive,           42,     HdFields),
    FixedNode(u"CDROM",               MEDIA_DEVICE_PATH, MediaNode::CdRom,               24,     CdromFields),
    VariableNode(u"VenMedia",         MEDIA_DEVICE_PATH, MediaNode::Vendor,              20,     VendorFields),
    FixedNode(u"Media",               MEDIA_DEVICE_PATH, MediaNode::Protocol,            20,     MediaFields),
    FixedNode(u"FvFile",              MEDIA_DEVICE_PATH, MediaNode::FirmwareFile,        20,     FvFileFields),
    FixedNode(u"Fv",                  MEDIA_DEVICE_PATH, MediaNode::FirmwareVolume,      20,     FvFields),
    FixedNode(u"Offset",              MEDIA_DEVICE_PATH, MediaNode::RelativeOffsetRange, 24,     OffsetFields),
    FixedNode(u"RamDisk",             MEDIA_DEVICE_PATH, MediaNode::RamDisk,             38,     RamDiskFields),
    FixedNode(u"VirtualDisk",         MEDIA_DEVICE_PATH, MediaNode::RamDisk,             38,
              FixedRamDiskFields<&VirtualDiskGuid>),
    FixedNode(u"VirtualCD",           MEDIA_DEVICE_PATH, MediaNode::RamDisk,             38,
              FixedRamDiskFields<&VirtualCdGuid>),
    FixedNode(u"PersistentVirtualDisk", MEDIA_DEVICE_PATH, MediaNode::RamDisk,           38,
              FixedRamDiskFields<&PersistentVirtualDiskGuid>),
    FixedNode(u"PersistentVirtualCD", MEDIA_DEVICE_PATH, MediaNode::RamDisk,             38,
              FixedRamDiskFields<&PersistentVirtualCdGuid>),
};

// The File Path node, which the converter makes of text that no keyword
// matches: the whole node text, with its NUL.
constexpr NodeField FilePathFields[] = {
    Field("PathName", At{4}, TextSized, FieldKind::Ucs2Rest, FieldText::Characters, Parameter{1}),
};

// --- BIOS boot specification (type 5) ------------------------------------------------

namespace BbsNode {
constexpr UINT8 BootDevice = 0x01;
}  // namespace BbsNode

constexpr ParameterWord BbsDeviceTypes[] = {{u"Floppy", 1}, {u"HD", 2},  {u"CDROM", 3},
                                            {u"PCMCIA", 4}, {u"USB", 5}, {u"Network", 6}};
constexpr WordTable BbsDeviceTypeWords = WordsOrNumber(BbsDeviceTypes);

// BBS(Type,Description,Flags): the description is one byte per character,
// then a zero byte.
constexpr NodeField BbsFields[] = {
    Word("DeviceType", At{4}, Bytes{2}, Parameter{1}, BbsDeviceTypeWords),
    Number("StatusFlag", At{6}, Bytes{2}, Parameter{3}),
    AsciiString("Description", At{8}, Parameter{2}),
};

constexpr NodeKeyword BbsRows[] = {
    //         keyword           type             subtype              length  layout
    GenericNode(u"BbsPath",      BBS_DEVICE_PATH),
    VariableNode(u"BBS",         BBS_DEVICE_PATH, BbsNode::BootDevice, 9,      BbsFields),
};

// --- The whole table -----------------------------------------------------------------

template <UINTN Count>
struct RowList {
  NodeKeyword Rows[Count];
};

template <UINTN... Counts>
constexpr RowList<(Counts + ...)> Joined(const NodeKeyword (&... Families)[Counts]) {
  RowList<(Counts + ...)> Table{};
  UINTN Next = 0;
  auto Append = [&Table, &Next](const auto &Family) {
    for (const NodeKeyword &Row : Family) Table.Rows[Next++] = Row;
  };
  (Append(Families), ...);
  return Table;
}

constexpr auto AllRows = Joined(PathRows, HardwareRows, AcpiRows, MessagingBusRows, MessagingVendorRows,
                                MessagingNetworkRows, MessagingUsbRows, MessagingLaterRows, MediaRows, BbsRows);
constexpr UINTN RowCount = sizeof(AllRows.Rows) / sizeof(AllRows.Rows[0]);

}  // namespace

const NodeKeyword *const NodeKeywordTable = AllRows.Rows;
const UINTN NodeKeywordCount = RowCount;

// The two end nodes are a bare header, so their layout is empty. These entries are not rows of
// NodeKeywordTable, so RowFitsItsLayout never sees them.
constexpr KeywordlessNode KeywordlessNodes[] = {
    {u"FilePath", MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, LayoutOf(FilePathFields)},
    {u"EndInstance", END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, {nullptr, 0}},
    {u"End", END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {nullptr, 0}},
};

constexpr UINTN KeywordlessNodeCount = sizeof(KeywordlessNodes) / sizeof(KeywordlessNodes[0]);

// --- The packed form -----------------------------------------------------------------

namespace {

constexpr PackedCounts Counts = CountsOf(AllRows.Rows);
using AllRowsPacked =
    PackedStorage<Counts.Rows, Counts.Fields, Counts.Values, Counts.Guids, Counts.Words, Counts.Characters>;
constexpr AllRowsPacked Packed = Pack<AllRowsPacked>(AllRows.Rows);

// The index of the row of Keyword.
constexpr UINTN RowOf(const CHAR16 *Keyword) {
  UINTN Index = 0;
  while (!IsKeyword(Keyword, KeywordLength(Keyword), AllRows.Rows[Index].Keyword)) ++Index;
  return Index;
}

}  // namespace

constexpr PackedNodeTable PackedTable = {Packed.Row,  Packed.Slot, Packed.Field,  Packed.Value,
                                         Packed.Guid, Packed.Word, Packed.Keyword};

const PackedRow &PciRootRow = Packed.Row[RowOf(u"PciRoot")];
const PackedRow &PciRow = Packed.Row[RowOf(u"Pci")];

const PackedRow &PackedRowOf(const NodeKeyword &Row) { return PackedTable.Rows[&Row - NodeKeywordTable]; }

EFI_STATUS ParseLayoutNode(const NodeKeyword &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return BuildLayoutNode(PackedRowOf(Row), Text, Node);
}
EFI_STATUS ParsePathNode(const NodeKeyword &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return BuildPathNode(PackedRowOf(Row), Text, Node);
}
EFI_STATUS ParseTypedGenericNode(const NodeKeyword &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return BuildTypedGenericNode(PackedRowOf(Row), Text, Node);
}
EFI_STATUS ParseAcpiAdrNode(const NodeKeyword &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return BuildAcpiAdrNode(PackedRowOf(Row), Text, Node);
}
EFI_STATUS ParseDnsNode(const NodeKeyword &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return BuildDnsNode(PackedRowOf(Row), Text, Node);
}

BOOLEAN HoldsFixedFieldsOf(const EFI_DEVICE_PATH_PROTOCOL *Node, const NodeKeyword &Row) {
  return HoldsFixedFieldsOf(Node, PackedRowOf(Row));
}

BOOLEAN HoldsFixedFieldsOf(const EFI_DEVICE_PATH_PROTOCOL *Node, const PackedRow &Row) {
  if (Node->Type != Row.Type || Node->SubType != Row.SubType) return FALSE;
  const PackedField *Fields = FieldsOf(Row);
  for (UINT8 Index = 0; Index < Row.FieldCount; ++Index) {
    const PackedField &Field = Fields[Index];
    if (Field.Text != FieldText::None || Field.Width == 0) continue;
    if (Field.Offset + Field.Width > NodeLength(Node)) return FALSE;
    if (const EFI_GUID *Guid = FixedGuidOf(Field)) {
      const UINT8 *Expected = reinterpret_cast<const UINT8 *>(Guid);
      for (UINTN Byte = 0; Byte < sizeof(EFI_GUID); ++Byte) {
        if (NodeBytes(Node)[Field.Offset + Byte] != Expected[Byte]) return FALSE;
      }
    } else if (ReadLittleEndian(Node, Field.Offset, Field.Width) != FixedValueOf(Field)) {
      return FALSE;
    }
  }
  return TRUE;
}

// --- Checks of the table ---------------------------------------------------------

namespace {

// Lists need a test of their own because their Width is the size of one entry, 4 for AcpiAdr and
// 16 for Dns; a test for width 0 would take them for fields of fixed size.
constexpr bool IsListKind(FieldKind Kind) { return Kind == FieldKind::NumberList || Kind == FieldKind::DnsList; }

// A field that the layout builder can store: a fixed one reads no parameter,
// any other reads only the parameters that the builder takes.
constexpr bool LayoutCanStore(const NodeField &Field) {
  if (Field.Text == FieldText::None) return Field.Parameter == 0 && Field.Requires == 0;
  // Both kinds go beyond a single numbered parameter, so they are left to the special parsers of
  // AcpiAdr and Dns.
  if (Field.Text == FieldText::EachParameter || Field.Text == FieldText::AddressFamily) return false;
  // First and last differ for a composite field that spans several parameters; both ends must lie
  // within 1 to MaxNodeParameters.
  return FirstParameterOf(Field) >= 1 && LastParameterOf(Field) <= MaxNodeParameters;
}

// The length of the fixed part that a layout describes: its fields follow one
// another from the header on, each text field adds the zero byte that ends
// it, and a field that runs to the node's end (or a list) comes last. 0 when
// the layout breaks these rules.
constexpr UINT16 FixedPartOf(const NodeLayout &Layout) {
  // 4 is the node header: type, subtype and the 16-bit length. A layout that keeps the rules gives
  // at least that, which leaves 0 free as the sign of a broken one.
  UINT16 End = 4;
  bool AfterText = false;
  for (UINT8 Index = 0; Index < Layout.Count; ++Index) {
    const NodeField &Field = Layout.Fields[Index];
    bool Follows = Field.Offset == FollowsPrevious;
    // Before any text field an offset must equal End exactly, so a gap or an overlap gives 0.
    // Behind a text the position depends on how long that text is, so FollowsPrevious is required
    // from there on and AfterText is never cleared. In AcpiEx, HIDSTR has offset 16 and the two
    // strings after it FollowsPrevious.
    if ((Follows && !AfterText) || (!Follows && (AfterText || Field.Offset != End))) return 0;
    bool Last = Index + 1 == Layout.Count;
    if (Field.Kind == FieldKind::AsciiEnd) {
      AfterText = true;
      // Counts the terminator alone, since an empty string still has it. BBS ends with its
      // description at offset 8, which gives 9.
      End = static_cast<UINT16>(End + 1);
    } else if (Field.Width == 0 || IsListKind(Field.Kind)) {
      // An open-ended field adds nothing to the fixed part, so VenHw stops at 20, in front of its
      // data. Anywhere but last it gives 0, as what came after it would have no known place.
      return Last ? End : 0;
    } else {
      End = static_cast<UINT16>(End + Field.Width);
    }
  }
  return End;
}

// A fixed node's length is its fields' bytes, and a variable node's the fixed
// part of its layout; a row built from its layout alone has only fields that
// the layout builder can store.
constexpr bool RowFitsItsLayout(const NodeKeyword &Row) {
  if (Row.Shape == NodeShape::Generic) return Row.Layout.Count == 0;
  // No row has a length of 0, so the 0 that FixedPartOf returns for a broken layout also fails
  // here. This comparison is what ties the hand-written length to the fields.
  if (Row.Layout.Count == 0 || FixedPartOf(Row.Layout) != Row.Length) return false;
  for (UINT8 Index = 0; Index < Row.Layout.Count; ++Index) {
    const NodeField &Field = Row.Layout.Fields[Index];
    // Three signs of a size that the text decides: width 0, a list, and a terminated string. The
    // Wi-Fi name passes as fixed because its AsciiFixed field has a width of 32 however short the
    // text is.
    bool SizedByText = Field.Width == 0 || IsListKind(Field.Kind) || Field.Kind == FieldKind::AsciiEnd;
    if (Row.Shape == NodeShape::Fixed && SizedByText) return false;
    // Rows with a parser of their own are let off, as AcpiAdr and Dns have fields that
    // LayoutCanStore refuses.
    if (Row.Parser == ParseLayoutNode && !LayoutCanStore(Field)) return false;
  }
  return true;
}

constexpr bool EveryRowFitsItsLayout() {
  for (const NodeKeyword &Row : AllRows.Rows) {
    if (!RowFitsItsLayout(Row)) return false;
  }
  return true;
}

// Rows stand in order of type, then subtype; the generic row of a type, of
// subtype 0, comes first.
constexpr bool RowsInNodeOrder() {
  for (UINTN Index = 1; Index < RowCount; ++Index) {
    const NodeKeyword &Before = AllRows.Rows[Index - 1];
    const NodeKeyword &Row = AllRows.Rows[Index];
    if (Row.Type < Before.Type || (Row.Type == Before.Type && Row.SubType < Before.SubType)) return false;
  }
  return true;
}

static_assert(RowCount == 86, "the grammar has 86 node keywords");
static_assert(EveryRowFitsItsLayout(), "a row's length or layout is inconsistent");
static_assert(RowsInNodeOrder(), "a row stands out of the order of node type and subtype");
static_assert(FixedPartOf(LayoutOf(FilePathFields)) == 4, "File Path layout");
static_assert(PacksWhole(AllRows.Rows), "a row or field does not fit its packed form");
static_assert(KeywordsDistinct(AllRows.Rows), "two rows have the same keyword");

}  // namespace

// SPDX-License-Identifier: BSD-2-Clause
// The node keywords, each with its node and that node's field layout. A
// keyword matches only when directly followed by '(', so no two rows can match
// the same text and the order decides nothing for the converter; it follows
// the grouping by node type that readers of the grammar know, and where
// several keywords build one kind of node the first of them names it in the
// devpath tool.
#include "devpath/node_keyword_table.h"

#include "devpath/node_parsing.h"

namespace {

// --- Field constructors ----------------------------------------------------------

constexpr NodeField Field(const CHAR8 *Name, UINT16 Offset, UINT16 Width, FieldKind Kind, FieldText Text,
                          UINT8 Parameter, FieldData Data = FieldData(UINT64{0})) {
  return {Name, Offset, Width, Kind, Text, Parameter, 0, Data};
}

constexpr NodeField Number(const CHAR8 *Name, UINT16 Offset, UINT16 Width, UINT8 Parameter,
                           FieldText Text = FieldText::Hex) {
  return Field(Name, Offset, Width, FieldKind::Number, Text, Parameter);
}

constexpr NodeField Decimal(const CHAR8 *Name, UINT16 Offset, UINT16 Width, UINT8 Parameter) {
  return Number(Name, Offset, Width, Parameter, FieldText::Decimal);
}

constexpr NodeField Word(const CHAR8 *Name, UINT16 Offset, UINT16 Width, UINT8 Parameter, const WordTable &Words) {
  return Field(Name, Offset, Width, FieldKind::Number, FieldText::Word, Parameter, &Words);
}

constexpr NodeField Guid(const CHAR8 *Name, UINT16 Offset, UINT8 Parameter) {
  return Field(Name, Offset, 16, FieldKind::Guid, FieldText::Guid, Parameter);
}

// A field that the keyword fixes: it is not written in the text.
constexpr NodeField Fixed(const CHAR8 *Name, UINT16 Offset, UINT16 Width, UINT64 Value) {
  return Field(Name, Offset, Width, FieldKind::Number, FieldText::None, 0, Value);
}

constexpr NodeField Reserved(UINT16 Offset, UINT16 Width) { return Fixed("Reserved", Offset, Width, 0); }

constexpr NodeField FixedGuid(const CHAR8 *Name, UINT16 Offset, const EFI_GUID *Value) {
  return Field(Name, Offset, 16, FieldKind::Guid, FieldText::None, 0, Value);
}

// A field read only when the parameter Requires is written too.
constexpr NodeField ReadWith(NodeField Result, UINT8 Requires) {
  Result.Requires = Requires;
  return Result;
}

// --- GUIDs that keywords fix -------------------------------------------------

constexpr EFI_GUID PcAnsiGuid = {0xE0C14753, 0xF9BE, 0x11D2, {0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
constexpr EFI_GUID Vt100Guid = {0xDFA66065, 0xB419, 0x11D3, {0x9A, 0x2D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
constexpr EFI_GUID Vt100PlusGuid = {0x7BAEC70B, 0x57E0, 0x4C76, {0x8E, 0x87, 0x2F, 0x9E, 0x28, 0x08, 0x83, 0x43}};
constexpr EFI_GUID VtUtf8Guid = {0xAD15A0D6, 0x8BEC, 0x4ACF, {0xA0, 0x73, 0xD0, 0x1D, 0xE7, 0x7E, 0x2D, 0x88}};
constexpr EFI_GUID DebugPortGuid = {0xEBA4E8D2, 0x3858, 0x41EC, {0xA2, 0x81, 0x26, 0x47, 0xBA, 0x96, 0x60, 0xD0}};
constexpr EFI_GUID UartFlowControlGuid = {
    0x37499A9D, 0x542F, 0x4C89, {0xA0, 0x26, 0x35, 0xDA, 0x14, 0x20, 0x94, 0xE4}};
constexpr EFI_GUID SasDevicePathGuid = {0xD487DDB4, 0x008B, 0x11D9, {0xAF, 0xDC, 0x00, 0x10, 0x83, 0xFF, 0xCA, 0x4D}};
constexpr EFI_GUID VirtualDiskGuid = {0x77AB535A, 0x45FC, 0x624B, {0x55, 0x60, 0xF7, 0xB2, 0x81, 0xD1, 0xF9, 0x6E}};
constexpr EFI_GUID VirtualCdGuid = {0x3D5ABD30, 0x4175, 0x87CE, {0x6D, 0x64, 0xD2, 0xAD, 0xE5, 0x23, 0xC4, 0xBB}};
constexpr EFI_GUID PersistentVirtualDiskGuid = {
    0x5CEA02C9, 0x4D07, 0x69D3, {0x26, 0x9F, 0x44, 0x96, 0xFB, 0xE0, 0x96, 0xF9}};
constexpr EFI_GUID PersistentVirtualCdGuid = {
    0x08018188, 0x42CD, 0xBB48, {0x10, 0x0F, 0x53, 0x87, 0xD5, 0x3D, 0xED, 0x3D}};

// --- Words -----------------------------------------------------------------------

constexpr ParameterWord AtaChannels[] = {{u"Primary", 0}, {u"Secondary", 1}};
constexpr ParameterWord AtaDrives[] = {{u"Master", 0}, {u"Slave", 1}};
constexpr ParameterWord FlowControls[] = {{u"XonXoff", 2}, {u"Hardware", 1}, {u"None", 0}};
constexpr ParameterWord BaudRates[] = {{u"DEFAULT", 115200}};
constexpr ParameterWord DataBits[] = {{u"DEFAULT", 8}};
constexpr ParameterWord Parities[] = {{u"D", 0}, {u"N", 1}, {u"E", 2}, {u"O", 3}, {u"M", 4}, {u"S", 5}};
constexpr ParameterWord StopBits[] = {{u"D", 0}, {u"1", 1}, {u"1.5", 2}, {u"2", 3}};
constexpr ParameterWord NetworkProtocols[] = {{u"UDP", 17}, {u"TCP", 6}};
constexpr ParameterWord Ipv4AddressTypes[] = {{u"Static", 1}, {u"DHCP", 0}};
constexpr ParameterWord Ipv6Origins[] = {{u"Static", 0}, {u"StatelessAutoConfigure", 1}, {u"StatefulAutoConfigure", 2}};
constexpr ParameterWord IscsiProtocols[] = {{u"", 0}, {u"TCP", 0}, {u"UDP", 1}};
constexpr ParameterWord PartitionFormats[] = {{u"MBR", MbrPartitionFormat}, {u"GPT", GptPartitionFormat}};
constexpr ParameterWord BbsDeviceTypes[] = {{u"Floppy", 1}, {u"HD", 2},  {u"CDROM", 3},
                                            {u"PCMCIA", 4}, {u"USB", 5}, {u"Network", 6}};

constexpr ParameterWord SasDeviceTypes[] = {
    {u"NoTopology", NoTopologyDevice}, {u"SAS", SasDevice}, {u"SATA", SataDevice}};
constexpr ParameterWord SasLocations[] = {{u"Internal", 0}, {u"External", 1}};
constexpr ParameterWord SasConnections[] = {{u"Direct", 0}, {u"Expanded", 1}};
constexpr ParameterWord HeaderDigests[] = {{u"CRC32C", 0x0002}, {u"None", 0}};
constexpr ParameterWord DataDigests[] = {{u"CRC32C", 0x0008}, {u"None", 0}};
constexpr ParameterWord Authentications[] = {{u"None", 0x0800}, {u"CHAP_UNI", 0x1000}, {u"CHAP_BI", 0}};

constexpr WordTable AtaChannelWords = WordsOrNumber(AtaChannels);
constexpr WordTable AtaDriveWords = WordsOrNumber(AtaDrives);
// A flow control map is never read as a number; the words that give the value
// of any other text name it in the devpath tool.
constexpr WordTable FlowControlWords = WordsOrFixed(FlowControls, 0);
constexpr WordTable BaudRateWords = WordsOrNumber(BaudRates);
constexpr WordTable DataBitsWords = WordsOrNumber(DataBits);
// Parity goes by the first character alone.
constexpr WordTable ParityWords = FirstCharactersOrNumber(Parities);
constexpr WordTable StopBitsWords = WordsOrNumber(StopBits);
constexpr WordTable NetworkProtocolWords = WordsOrNumber(NetworkProtocols);
constexpr WordTable Ipv4AddressTypeWords = WordsOrFixed(Ipv4AddressTypes, 0);
constexpr WordTable Ipv6OriginWords = WordsOrFixed(Ipv6Origins, 2);
constexpr WordTable IscsiProtocolWords = WordsOrFixed(IscsiProtocols, 1);
constexpr WordTable PartitionFormatWords = WordsOrFixed(PartitionFormats, 0);
// The signature types of MBR and GPT partitions are their format's values.
constexpr WordTable SignatureTypeWords = WordsOrNumber(PartitionFormats);
constexpr WordTable BbsDeviceTypeWords = WordsOrNumber(BbsDeviceTypes);

}  // namespace

constexpr WordTable SasTopologyWords[] = {
    WordsOrNumber(SasDeviceTypes),
    WordsOrNumber(SasLocations),
    WordsOrNumber(SasConnections),
};
// Each login option bit is set only by its exact word.
constexpr WordTable IscsiLoginWords[] = {
    WordsOrFixed(HeaderDigests, 0),
    WordsOrFixed(DataDigests, 0),
    WordsOrFixed(Authentications, 0),
};

namespace {

// A field whose text is several parameters, each read by its table of Words.
constexpr NodeField Composite(const CHAR8 *Name, UINT16 Offset, UINT16 Width, FieldText Text, UINT8 Parameter,
                              const WordTable *Words) {
  return Field(Name, Offset, Width, FieldKind::Number, Text, Parameter, Words);
}

// --- Layouts: hardware (type 1) ----------------------------------------------------

constexpr NodeField PciFields[] = {
    Number("Function", 4, 1, 2),  // the text names the device first
    Number("Device", 5, 1, 1),
};
constexpr NodeField PcCardFields[] = {Number("FunctionNumber", 4, 1, 1)};
constexpr NodeField MemoryMappedFields[] = {
    Number("MemoryType", 4, 4, 1),
    Number("StartAddress", 8, 8, 2),
    Number("EndAddress", 16, 8, 3),
};
// Vendor-defined nodes of any GUID (VenHw, VenMsg, VenMedia).
constexpr NodeField VendorFields[] = {
    Guid("Guid", 4, 1),
    Field("Data", 20, 0, FieldKind::BytesRest, FieldText::HexBytes, 2),
};
constexpr NodeField CtrlFields[] = {Number("ControllerNumber", 4, 4, 1)};
constexpr NodeField BmcFields[] = {
    Number("InterfaceType", 4, 1, 1),
    Number("BaseAddress", 5, 8, 2, FieldText::HexDigits),
};

// --- Layouts: ACPI (type 2) --------------------------------------------------------

constexpr NodeField AcpiFields[] = {
    Number("HID", 4, 4, 1, FieldText::EisaId),
    Number("UID", 8, 4, 2),
};
template <UINT16 Product>
constexpr NodeField FixedHidAcpiFields[] = {
    Fixed("HID", 4, 4, PnpId(Product)),
    Number("UID", 8, 4, 1),
};
// The text orders the strings HID, CID, UID; the node HID, UID, CID.
constexpr NodeField AcpiExFields[] = {
    Number("HID", 4, 4, 1, FieldText::EisaId),
    Number("UID", 8, 4, 3),
    Number("CID", 12, 4, 2, FieldText::EisaId),
    Field("HIDSTR", 16, 0, FieldKind::AsciiEnd, FieldText::Characters, 4),
    Field("UIDSTR", FollowsPrevious, 0, FieldKind::AsciiEnd, FieldText::Characters, 6),
    Field("CIDSTR", FollowsPrevious, 0, FieldKind::AsciiEnd, FieldText::Characters, 5),
};
// The HID and CID strings are empty, and the UID is 0.
constexpr NodeField AcpiExpFields[] = {
    Number("HID", 4, 4, 1, FieldText::EisaId),
    Fixed("UID", 8, 4, 0),
    Number("CID", 12, 4, 2, FieldText::OptionalEisaId),
    Field("HIDSTR", 16, 0, FieldKind::AsciiEnd, FieldText::None, 0),
    Field("UIDSTR", FollowsPrevious, 0, FieldKind::AsciiEnd, FieldText::Characters, 3),
    Field("CIDSTR", FollowsPrevious, 0, FieldKind::AsciiEnd, FieldText::None, 0),
};
constexpr NodeField AcpiAdrFields[] = {Field("ADR", 4, 4, FieldKind::NumberList, FieldText::EachParameter, 1)};

// --- Layouts: messaging (type 3), storage and bus ------------------------------------

constexpr NodeField AtaFields[] = {
    Word("PrimarySecondary", 4, 1, 1, AtaChannelWords),
    Word("SlaveMaster", 5, 1, 2, AtaDriveWords),
    Number("Lun", 6, 2, 3),
};
constexpr NodeField ScsiFields[] = {
    Number("Target", 4, 2, 1),
    Number("Lun", 6, 2, 2),
};
constexpr NodeField FibreFields[] = {
    Reserved(4, 4),
    Number("WWN", 8, 8, 1),
    Number("Lun", 16, 8, 2),
};
constexpr NodeField FibreExFields[] = {
    Reserved(4, 4),
    Field("WWN", 8, 8, FieldKind::Bytes, FieldText::ReversedHex, 1),
    Field("Lun", 16, 8, FieldKind::Bytes, FieldText::ReversedHex, 2),
};
// The 1394 GUID is a 64-bit number always written in hexadecimal.
constexpr NodeField I1394Fields[] = {
    Reserved(4, 4),
    Number("Guid", 8, 8, 1, FieldText::HexDigits),
};
constexpr NodeField UsbFields[] = {
    Number("ParentPort", 4, 1, 1),
    Number("Interface", 5, 1, 2),
};
constexpr NodeField I2oFields[] = {Number("Tid", 4, 4, 1)};
constexpr NodeField InfinibandFields[] = {
    Number("ResourceFlags", 4, 4, 1),
    Guid("PortGid", 8, 2),
    Number("ServiceId", 24, 8, 3),
    Number("TargetPortId", 32, 8, 4),
    Number("DeviceId", 40, 8, 5),
};
// The SAS node is a Vendor-defined messaging node of the SAS GUID.
constexpr NodeField SasFields[] = {
    FixedGuid("Guid", 4, &SasDevicePathGuid),
    Number("Reserved", 20, 4, 8),
    Number("SasAddress", 24, 8, 1),
    Number("Lun", 32, 8, 2),
    Composite("DeviceTopology", 40, 2, FieldText::SasTopology, 4, SasTopologyWords),
    Number("RelativeTargetPort", 42, 2, 3),
};
constexpr NodeField SasExFields[] = {
    Field("SasAddress", 4, 8, FieldKind::Bytes, FieldText::ReversedHex, 1),
    Field("Lun", 12, 8, FieldKind::Bytes, FieldText::ReversedHex, 2),
    Composite("DeviceTopology", 20, 2, FieldText::SasTopology, 4, SasTopologyWords),
    Number("RelativeTargetPort", 22, 2, 3),
};
constexpr NodeField NvmeFields[] = {
    Number("NamespaceId", 4, 4, 1),
    Field("EUI64", 8, 8, FieldKind::Bytes, FieldText::Eui64, 2),
};
constexpr NodeField UfsFields[] = {
    Number("Pun", 4, 1, 1),
    Number("Lun", 5, 1, 2),
};
constexpr NodeField SlotFields[] = {Number("SlotNumber", 4, 1, 1)};
constexpr NodeField UnitFields[] = {Number("Lun", 4, 1, 1)};
// A port multiplier port of 0xFFFF (an empty parameter) means the device is
// attached directly.
constexpr NodeField SataFields[] = {
    Number("HBAPortNumber", 4, 2, 1),
    Number("PortMultiplierPortNumber", 6, 2, 2, FieldText::HexOrAllOnes),
    Number("Lun", 8, 2, 3),
};

// --- Layouts: messaging (type 3), serial, terminal and debug --------------------------

template <const EFI_GUID *VendorGuid>
constexpr NodeField FixedVendorFields[] = {FixedGuid("Guid", 4, VendorGuid)};
constexpr NodeField UartFlowCtrlFields[] = {
    FixedGuid("Guid", 4, &UartFlowControlGuid),
    Word("FlowControlMap", 20, 4, 1, FlowControlWords),
};
constexpr NodeField UartFields[] = {
    Reserved(4, 4),
    Word("BaudRate", 8, 8, 1, BaudRateWords),
    Word("DataBits", 16, 1, 2, DataBitsWords),
    Word("Parity", 17, 1, 3, ParityWords),
    Word("StopBits", 18, 1, 4, StopBitsWords),
};

// --- Layouts: messaging (type 3), USB classes -------------------------------------

// An empty vendor, product, class, subclass or protocol matches any (all ones).
constexpr NodeField UsbClassFields[] = {
    Number("VendorId", 4, 2, 1, FieldText::HexOrAllOnes),
    Number("ProductId", 6, 2, 2, FieldText::HexOrAllOnes),
    Number("DeviceClass", 8, 1, 3, FieldText::HexOrAllOnes),
    Number("DeviceSubClass", 9, 1, 4, FieldText::HexOrAllOnes),
    Number("DeviceProtocol", 10, 1, 5, FieldText::HexOrAllOnes),
};
template <UINT8 Class>
constexpr NodeField UsbFixedClassFields[] = {
    Number("VendorId", 4, 2, 1, FieldText::HexOrAllOnes),
    Number("ProductId", 6, 2, 2, FieldText::HexOrAllOnes),
    Fixed("DeviceClass", 8, 1, Class),
    Number("DeviceSubClass", 9, 1, 3, FieldText::HexOrAllOnes),
    Number("DeviceProtocol", 10, 1, 4, FieldText::HexOrAllOnes),
};
template <UINT8 Class, UINT8 SubClass>
constexpr NodeField UsbFixedSubClassFields[] = {
    Number("VendorId", 4, 2, 1, FieldText::HexOrAllOnes),
    Number("ProductId", 6, 2, 2, FieldText::HexOrAllOnes),
    Fixed("DeviceClass", 8, 1, Class),
    Fixed("DeviceSubClass", 9, 1, SubClass),
    Number("DeviceProtocol", 10, 1, 3, FieldText::HexOrAllOnes),
};
// The serial number's characters, without a pair of enclosing double quotes
// and without a terminator.
constexpr NodeField UsbWwidFields[] = {
    Number("InterfaceNumber", 4, 2, 3),
    Number("VendorId", 6, 2, 1),
    Number("ProductId", 8, 2, 2),
    Field("SerialNumber", 10, 0, FieldKind::Ucs2Rest, FieldText::QuotedCharacters, 4),
};

// --- Layouts: messaging (type 3), network ----------------------------------------------

constexpr NodeField MacFields[] = {
    Field("MacAddress", 4, 32, FieldKind::Bytes, FieldText::MacAddress, 1),
    Number("IfType", 36, 1, 2),
};
// Gateway and subnet mask are read only when both are written.
constexpr NodeField Ipv4Fields[] = {
    Field("LocalIp", 4, 4, FieldKind::Ipv4, FieldText::Ipv4, 4),
    Field("RemoteIp", 8, 4, FieldKind::Ipv4, FieldText::Ipv4, 1),
    Fixed("LocalPort", 12, 2, 0),
    Fixed("RemotePort", 14, 2, 0),
    Word("Protocol", 16, 2, 2, NetworkProtocolWords),
    Word("StaticIp", 18, 1, 3, Ipv4AddressTypeWords),
    ReadWith(Field("GatewayIp", 19, 4, FieldKind::Ipv4, FieldText::Ipv4, 5), 6),
    ReadWith(Field("SubnetMask", 23, 4, FieldKind::Ipv4, FieldText::Ipv4, 6), 5),
};
// Prefix length and gateway are read only when both are written.
constexpr NodeField Ipv6Fields[] = {
    Field("LocalIp", 4, 16, FieldKind::Ipv6, FieldText::Ipv6, 4),
    Field("RemoteIp", 20, 16, FieldKind::Ipv6, FieldText::Ipv6, 1),
    Fixed("LocalPort", 36, 2, 0),
    Fixed("RemotePort", 38, 2, 0),
    Word("Protocol", 40, 2, 2, NetworkProtocolWords),
    Word("IpAddressOrigin", 42, 1, 3, Ipv6OriginWords),
    ReadWith(Decimal("PrefixLength", 43, 1, 5), 6),
    ReadWith(Field("GatewayIp", 44, 16, FieldKind::Ipv6, FieldText::Ipv6, 6), 5),
};
// The target name is one byte per character, then a zero byte.
constexpr NodeField IscsiFields[] = {
    Word("NetworkProtocol", 4, 2, 7, IscsiProtocolWords),
    Composite("LoginOption", 6, 2, FieldText::IscsiLoginOptions, 4, IscsiLoginWords),
    Field("Lun", 8, 8, FieldKind::Bytes, FieldText::ReversedHex, 3),
    Number("TargetPortalGroupTag", 16, 2, 2),
    Field("TargetName", 18, 0, FieldKind::AsciiEnd, FieldText::Characters, 1),
};
constexpr NodeField VlanFields[] = {Decimal("VlanId", 4, 2, 1)};
constexpr NodeField DnsFields[] = {
    Number("IsIPv6", 4, 1, 0, FieldText::AddressFamily),
    Field("DnsServerIp", 5, 16, FieldKind::DnsList, FieldText::EachParameter, 1),
};
// The URI's characters, one byte each and without a terminator.
constexpr NodeField UriFields[] = {Field("Uri", 4, 0, FieldKind::AsciiRest, FieldText::FittedCharacters, 1)};
constexpr NodeField BluetoothFields[] = {Field("BDAddr", 4, 6, FieldKind::Bytes, FieldText::HexBytes, 1)};
// At most 32 characters, without a terminator when there are 32.
constexpr NodeField WiFiFields[] = {Field("SSId", 4, 32, FieldKind::AsciiFixed, FieldText::Characters, 1)};
constexpr NodeField BluetoothLeFields[] = {
    Field("BDAddr", 4, 6, FieldKind::Bytes, FieldText::HexBytes, 1),
    Number("AddressType", 10, 1, 2),
};

// --- Layouts: media (type 4) and BIOS boot (type 5) -------------------------------------

// The signature type decides the partition format and how the signature reads.
constexpr NodeField HdFields[] = {
    Decimal("PartitionNumber", 4, 4, 1),
    Number("PartitionStart", 8, 8, 4),
    Number("PartitionSize", 16, 8, 5),
    Field("Signature", 24, 16, FieldKind::Bytes, FieldText::HdSignature, 3, &PartitionFormatWords),
    Word("MBRType", 40, 1, 2, PartitionFormatWords),
    Word("SignatureType", 41, 1, 2, SignatureTypeWords),
};
constexpr NodeField CdromFields[] = {
    Decimal("BootEntry", 4, 4, 1),
    Number("PartitionStart", 8, 8, 2),
    Number("PartitionSize", 16, 8, 3),
};
constexpr NodeField MediaFields[] = {Guid("Protocol", 4, 1)};
constexpr NodeField FvFileFields[] = {Guid("FvFileName", 4, 1)};
constexpr NodeField FvFields[] = {Guid("FvName", 4, 1)};
constexpr NodeField OffsetFields[] = {
    Reserved(4, 4),
    Number("StartingOffset", 8, 8, 1),
    Number("EndingOffset", 16, 8, 2),
};
constexpr NodeField RamDiskFields[] = {
    Number("StartingAddress", 4, 8, 1),
    Number("EndingAddress", 12, 8, 2),
    Guid("TypeGuid", 20, 4),
    Number("Instance", 36, 2, 3),
};
template <const EFI_GUID *DiskType>
constexpr NodeField FixedRamDiskFields[] = {
    Number("StartingAddress", 4, 8, 1),
    Number("EndingAddress", 12, 8, 2),
    FixedGuid("TypeGuid", 20, DiskType),
    Number("Instance", 36, 2, 3),
};
// The description is one byte per character, then a zero byte.
constexpr NodeField BbsFields[] = {
    Word("DeviceType", 4, 2, 1, BbsDeviceTypeWords),
    Number("StatusFlag", 6, 2, 3),
    Field("Description", 8, 0, FieldKind::AsciiEnd, FieldText::Characters, 2),
};

// The whole node text, with its NUL.
constexpr NodeField FilePathFields[] = {Field("PathName", 4, 0, FieldKind::Ucs2Rest, FieldText::Characters, 1)};

// --- Row constructors ------------------------------------------------------------

template <UINTN Count>
constexpr NodeLayout LayoutOf(const NodeField (&Fields)[Count]) {
  return {Fields, static_cast<UINT8>(Count)};
}

template <UINTN Count>
constexpr NodeKeyword FixedNode(const CHAR16 *Keyword, UINT8 Type, UINT8 SubType, UINT16 Length,
                                const NodeField (&Fields)[Count]) {
  return {Keyword, Type, SubType, NodeShape::Fixed, Length, ParseLayoutNode, LayoutOf(Fields)};
}

template <UINTN Count>
constexpr NodeKeyword VariableNode(const CHAR16 *Keyword, UINT8 Type, UINT8 SubType, UINT16 Length,
                                   const NodeField (&Fields)[Count], NodeParser Parser = ParseLayoutNode) {
  return {Keyword, Type, SubType, NodeShape::Variable, Length, Parser, LayoutOf(Fields)};
}

constexpr NodeKeyword GenericNode(const CHAR16 *Keyword, UINT8 Type, NodeParser Parser = ParseTypedGenericNode) {
  return {Keyword, Type, 0, NodeShape::Generic, 4, Parser, {nullptr, 0}};
}

}  // namespace

constexpr NodeKeyword PciRow = FixedNode(u"Pci", HARDWARE_DEVICE_PATH, 0x01, 6, PciFields);
constexpr NodeKeyword PciRootRow =
    FixedNode(u"PciRoot", ACPI_DEVICE_PATH, 0x01, 12, FixedHidAcpiFields<0x0A03>);

constexpr NodeKeyword NodeKeywordTable[] = {
    GenericNode(u"Path", 0, ParsePathNode),
    GenericNode(u"HardwarePath", HARDWARE_DEVICE_PATH),
    PciRow,
    FixedNode(u"PcCard", HARDWARE_DEVICE_PATH, 0x02, 5, PcCardFields),
    FixedNode(u"MemoryMapped", HARDWARE_DEVICE_PATH, 0x03, 24, MemoryMappedFields),
    VariableNode(u"VenHw", HARDWARE_DEVICE_PATH, 0x04, 20, VendorFields),
    FixedNode(u"Ctrl", HARDWARE_DEVICE_PATH, 0x05, 8, CtrlFields),
    FixedNode(u"BMC", HARDWARE_DEVICE_PATH, 0x06, 13, BmcFields),
    GenericNode(u"AcpiPath", ACPI_DEVICE_PATH),
    FixedNode(u"Acpi", ACPI_DEVICE_PATH, 0x01, 12, AcpiFields),
    PciRootRow,
    FixedNode(u"PcieRoot", ACPI_DEVICE_PATH, 0x01, 12, FixedHidAcpiFields<0x0A08>),
    FixedNode(u"Floppy", ACPI_DEVICE_PATH, 0x01, 12, FixedHidAcpiFields<0x0604>),
    FixedNode(u"Keyboard", ACPI_DEVICE_PATH, 0x01, 12, FixedHidAcpiFields<0x0301>),
    FixedNode(u"Serial", ACPI_DEVICE_PATH, 0x01, 12, FixedHidAcpiFields<0x0501>),
    FixedNode(u"ParallelPort", ACPI_DEVICE_PATH, 0x01, 12, FixedHidAcpiFields<0x0401>),
    VariableNode(u"AcpiEx", ACPI_DEVICE_PATH, 0x02, 19, AcpiExFields),
    VariableNode(u"AcpiExp", ACPI_DEVICE_PATH, 0x02, 19, AcpiExpFields),
    VariableNode(u"AcpiAdr", ACPI_DEVICE_PATH, 0x03, 4, AcpiAdrFields, ParseAcpiAdrNode),
    GenericNode(u"Msg", MESSAGING_DEVICE_PATH),
    FixedNode(u"Ata", MESSAGING_DEVICE_PATH, 0x01, 8, AtaFields),
    FixedNode(u"Scsi", MESSAGING_DEVICE_PATH, 0x02, 8, ScsiFields),
    FixedNode(u"Fibre", MESSAGING_DEVICE_PATH, 0x03, 24, FibreFields),
    FixedNode(u"FibreEx", MESSAGING_DEVICE_PATH, 0x15, 24, FibreExFields),
    FixedNode(u"I1394", MESSAGING_DEVICE_PATH, 0x04, 16, I1394Fields),
    FixedNode(u"USB", MESSAGING_DEVICE_PATH, 0x05, 6, UsbFields),
    FixedNode(u"I2O", MESSAGING_DEVICE_PATH, 0x06, 8, I2oFields),
    FixedNode(u"Infiniband", MESSAGING_DEVICE_PATH, 0x09, 48, InfinibandFields),
    VariableNode(u"VenMsg", MESSAGING_DEVICE_PATH, 0x0A, 20, VendorFields),
    FixedNode(u"VenPcAnsi", MESSAGING_DEVICE_PATH, 0x0A, 20, FixedVendorFields<&PcAnsiGuid>),
    FixedNode(u"VenVt100", MESSAGING_DEVICE_PATH, 0x0A, 20, FixedVendorFields<&Vt100Guid>),
    FixedNode(u"VenVt100Plus", MESSAGING_DEVICE_PATH, 0x0A, 20, FixedVendorFields<&Vt100PlusGuid>),
    FixedNode(u"VenUtf8", MESSAGING_DEVICE_PATH, 0x0A, 20, FixedVendorFields<&VtUtf8Guid>),
    FixedNode(u"UartFlowCtrl", MESSAGING_DEVICE_PATH, 0x0A, 24, UartFlowCtrlFields),
    FixedNode(u"SAS", MESSAGING_DEVICE_PATH, 0x0A, 44, SasFields),
    FixedNode(u"SasEx", MESSAGING_DEVICE_PATH, 0x16, 24, SasExFields),
    FixedNode(u"NVMe", MESSAGING_DEVICE_PATH, 0x17, 16, NvmeFields),
    FixedNode(u"UFS", MESSAGING_DEVICE_PATH, 0x19, 6, UfsFields),
    FixedNode(u"SD", MESSAGING_DEVICE_PATH, 0x1A, 5, SlotFields),
    FixedNode(u"eMMC", MESSAGING_DEVICE_PATH, 0x1D, 5, SlotFields),
    FixedNode(u"DebugPort", MESSAGING_DEVICE_PATH, 0x0A, 20, FixedVendorFields<&DebugPortGuid>),
    FixedNode(u"MAC", MESSAGING_DEVICE_PATH, 0x0B, 37, MacFields),
    FixedNode(u"IPv4", MESSAGING_DEVICE_PATH, 0x0C, 27, Ipv4Fields),
    FixedNode(u"IPv6", MESSAGING_DEVICE_PATH, 0x0D, 60, Ipv6Fields),
    FixedNode(u"Uart", MESSAGING_DEVICE_PATH, 0x0E, 19, UartFields),
    FixedNode(u"UsbClass", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbClassFields),
    FixedNode(u"UsbAudio", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedClassFields<0x01>),
    FixedNode(u"UsbCDCControl", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedClassFields<0x02>),
    FixedNode(u"UsbHID", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedClassFields<0x03>),
    FixedNode(u"UsbImage", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedClassFields<0x06>),
    FixedNode(u"UsbPrinter", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedClassFields<0x07>),
    FixedNode(u"UsbMassStorage", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedClassFields<0x08>),
    FixedNode(u"UsbHub", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedClassFields<0x09>),
    FixedNode(u"UsbCDCData", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedClassFields<0x0A>),
    FixedNode(u"UsbSmartCard", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedClassFields<0x0B>),
    FixedNode(u"UsbVideo", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedClassFields<0x0E>),
    FixedNode(u"UsbDiagnostic", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedClassFields<0xDC>),
    FixedNode(u"UsbWireless", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedClassFields<0xE0>),
    FixedNode(u"UsbDeviceFirmwareUpdate", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedSubClassFields<0xFE, 0x01>),
    FixedNode(u"UsbIrdaBridge", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedSubClassFields<0xFE, 0x02>),
    FixedNode(u"UsbTestAndMeasurement", MESSAGING_DEVICE_PATH, 0x0F, 11, UsbFixedSubClassFields<0xFE, 0x03>),
    VariableNode(u"UsbWwid", MESSAGING_DEVICE_PATH, 0x10, 10, UsbWwidFields),
    FixedNode(u"Unit", MESSAGING_DEVICE_PATH, 0x11, 5, UnitFields),
    VariableNode(u"iSCSI", MESSAGING_DEVICE_PATH, 0x13, 19, IscsiFields),
    FixedNode(u"Vlan", MESSAGING_DEVICE_PATH, 0x14, 6, VlanFields),
    VariableNode(u"Dns", MESSAGING_DEVICE_PATH, 0x1F, 5, DnsFields, ParseDnsNode),
    VariableNode(u"Uri", MESSAGING_DEVICE_PATH, 0x18, 4, UriFields),
    FixedNode(u"Bluetooth", MESSAGING_DEVICE_PATH, 0x1B, 10, BluetoothFields),
    FixedNode(u"Wi-Fi", MESSAGING_DEVICE_PATH, 0x1C, 36, WiFiFields),
    FixedNode(u"BluetoothLE", MESSAGING_DEVICE_PATH, 0x1E, 11, BluetoothLeFields),
    GenericNode(u"MediaPath", MEDIA_DEVICE_PATH),
    FixedNode(u"HD", MEDIA_DEVICE_PATH, 0x01, 42, HdFields),
    FixedNode(u"CDROM", MEDIA_DEVICE_PATH, 0x02, 24, CdromFields),
    VariableNode(u"VenMedia", MEDIA_DEVICE_PATH, 0x03, 20, VendorFields),
    FixedNode(u"Media", MEDIA_DEVICE_PATH, 0x05, 20, MediaFields),
    FixedNode(u"Fv", MEDIA_DEVICE_PATH, 0x07, 20, FvFields),
    FixedNode(u"FvFile", MEDIA_DEVICE_PATH, 0x06, 20, FvFileFields),
    FixedNode(u"Offset", MEDIA_DEVICE_PATH, 0x08, 24, OffsetFields),
    FixedNode(u"RamDisk", MEDIA_DEVICE_PATH, 0x09, 38, RamDiskFields),
    FixedNode(u"VirtualDisk", MEDIA_DEVICE_PATH, 0x09, 38, FixedRamDiskFields<&VirtualDiskGuid>),
    FixedNode(u"VirtualCD", MEDIA_DEVICE_PATH, 0x09, 38, FixedRamDiskFields<&VirtualCdGuid>),
    FixedNode(u"PersistentVirtualDisk", MEDIA_DEVICE_PATH, 0x09, 38, FixedRamDiskFields<&PersistentVirtualDiskGuid>),
    FixedNode(u"PersistentVirtualCD", MEDIA_DEVICE_PATH, 0x09, 38, FixedRamDiskFields<&PersistentVirtualCdGuid>),
    GenericNode(u"BbsPath", BBS_DEVICE_PATH),
    VariableNode(u"BBS", BBS_DEVICE_PATH, 0x01, 9, BbsFields),
    FixedNode(u"Sata", MESSAGING_DEVICE_PATH, 0x12, 10, SataFields),
};

constexpr UINTN NodeKeywordCount = sizeof(NodeKeywordTable) / sizeof(NodeKeywordTable[0]);

constexpr KeywordlessNode KeywordlessNodes[] = {
    {u"FilePath", MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, LayoutOf(FilePathFields)},
    {u"EndInstance", END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, {nullptr, 0}},
    {u"End", END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {nullptr, 0}},
};

constexpr UINTN KeywordlessNodeCount = sizeof(KeywordlessNodes) / sizeof(KeywordlessNodes[0]);

// --- Checks of the table ---------------------------------------------------------

namespace {

constexpr bool IsListKind(FieldKind Kind) { return Kind == FieldKind::NumberList || Kind == FieldKind::DnsList; }

// A field that the layout builder can store: a fixed one reads no parameter,
// any other reads only the parameters that the builder takes.
constexpr bool LayoutCanStore(const NodeField &Field) {
  if (Field.Text == FieldText::None) return Field.Parameter == 0 && Field.Requires == 0;
  if (Field.Text == FieldText::EachParameter || Field.Text == FieldText::AddressFamily) return false;
  return FirstParameterOf(Field) >= 1 && LastParameterOf(Field) <= MaxNodeParameters;
}

// The length of the fixed part that a layout describes: its fields follow one
// another from the header on, each text field adds the zero byte that ends
// it, and a field that runs to the node's end (or a list) comes last. 0 when
// the layout breaks these rules.
constexpr UINT16 FixedPartOf(const NodeLayout &Layout) {
  UINT16 End = 4;
  bool AfterText = false;
  for (UINT8 Index = 0; Index < Layout.Count; ++Index) {
    const NodeField &Field = Layout.Fields[Index];
    bool Follows = Field.Offset == FollowsPrevious;
    if ((Follows && !AfterText) || (!Follows && (AfterText || Field.Offset != End))) return 0;
    bool Last = Index + 1 == Layout.Count;
    if (Field.Kind == FieldKind::AsciiEnd) {
      AfterText = true;
      End = static_cast<UINT16>(End + 1);
    } else if (Field.Width == 0 || IsListKind(Field.Kind)) {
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
  if (Row.Layout.Count == 0 || FixedPartOf(Row.Layout) != Row.Length) return false;
  for (UINT8 Index = 0; Index < Row.Layout.Count; ++Index) {
    const NodeField &Field = Row.Layout.Fields[Index];
    bool SizedByText = Field.Width == 0 || IsListKind(Field.Kind) || Field.Kind == FieldKind::AsciiEnd;
    if (Row.Shape == NodeShape::Fixed && SizedByText) return false;
    if (Row.Parser == ParseLayoutNode && !LayoutCanStore(Field)) return false;
  }
  return true;
}

constexpr bool EveryRowFitsItsLayout() {
  for (const NodeKeyword &Row : NodeKeywordTable) {
    if (!RowFitsItsLayout(Row)) return false;
  }
  return true;
}

static_assert(NodeKeywordCount == 86, "the grammar has 86 node keywords");
static_assert(EveryRowFitsItsLayout(), "a row's length or layout is inconsistent");
static_assert(FixedPartOf(LayoutOf(FilePathFields)) == 4, "File Path layout");

}  // namespace

BOOLEAN HoldsFixedFieldsOf(const EFI_DEVICE_PATH_PROTOCOL *Node, const NodeKeyword &Row) {
  if (Node->Type != Row.Type || Node->SubType != Row.SubType) return FALSE;
  for (UINT8 Index = 0; Index < Row.Layout.Count; ++Index) {
    const NodeField &Field = Row.Layout.Fields[Index];
    if (Field.Text != FieldText::None || Field.Width == 0) continue;
    if (Field.Offset + Field.Width > NodeLength(Node)) return FALSE;
    if (const EFI_GUID *Guid = FixedGuidOf(Field)) {
      const UINT8 *Expected = reinterpret_cast<const UINT8 *>(Guid);
      for (UINTN Byte = 0; Byte < sizeof(EFI_GUID); ++Byte) {
        if (NodeBytes(Node)[Field.Offset + Byte] != Expected[Byte]) return FALSE;
      }
    } else if (ReadLittleEndian(Node, Field.Offset, Field.Width) != Field.Data.Value) {
      return FALSE;
    }
  }
  return TRUE;
}

// Messaging (type 3) nodes for network interfaces, addresses and boot
// targets. Addresses go straight into their node fields: the address readers
// write only on success, so a rejected address leaves its field zero.
#include "devpath/messaging_network_nodes.h"

#include "support/pool.h"
#include "support/text_readers.h"

namespace {

constexpr UINT8 MSG_MAC_ADDR_DP = 0x0B;
constexpr UINT8 MSG_IPv4_DP = 0x0C;
constexpr UINT8 MSG_IPv6_DP = 0x0D;
constexpr UINT8 MSG_ISCSI_DP = 0x13;
constexpr UINT8 MSG_VLAN_DP = 0x14;
constexpr UINT8 MSG_URI_DP = 0x18;
constexpr UINT8 MSG_BLUETOOTH_DP = 0x1B;
constexpr UINT8 MSG_WIFI_DP = 0x1C;
constexpr UINT8 MSG_BLUETOOTH_LE_DP = 0x1E;
constexpr UINT8 MSG_DNS_DP = 0x1F;

constexpr UINT64 MacNodeLength = 37;
constexpr UINT64 Ipv4NodeLength = 27;
constexpr UINT64 Ipv6NodeLength = 60;
constexpr UINT64 IscsiHeaderLength = 19;  // the fixed fields and the name's zero byte
constexpr UINT64 VlanNodeLength = 6;
constexpr UINT64 UriHeaderLength = 4;
constexpr UINT64 BluetoothNodeLength = 10;
constexpr UINT64 WiFiNodeLength = 36;
constexpr UINT64 BluetoothLeNodeLength = 11;
constexpr UINT64 DnsHeaderLength = 5;
constexpr UINT64 DnsEntrySize = 16;

constexpr UINTN MacAddressFieldSize = 32;
// Interface types 0 and 1 (Ethernet) carry a 6-byte address.
constexpr UINT64 LastEthernetInterfaceType = 1;
constexpr UINTN EthernetAddressSize = 6;
constexpr UINTN BluetoothAddressSize = 6;
constexpr UINT64 SsidFieldSize = 32;

// The parameter texts are whole node texts, not bounded by the readers' limit.
constexpr UINT64 WholeText = ~0ULL;

constexpr ParameterWord ProtocolWords[] = {{u"UDP", 17}, {u"TCP", 6}};

constexpr ParameterWord Ipv6OriginWords[] = {{u"Static", 0}, {u"StatelessAutoConfigure", 1}};
constexpr UINT64 Ipv6OtherOrigin = 2;

// The three iSCSI login parameters, in text order.
enum IscsiLoginParameter : UINTN { HeaderDigest, DataDigest, Authentication, IscsiLoginParameterCount };

struct LoginOptionWord {
  IscsiLoginParameter Parameter;
  const CHAR16 *Word;
  UINT16 Bit;
};

constexpr LoginOptionWord LoginOptionWords[] = {
    {HeaderDigest, u"CRC32C", 0x0002},
    {DataDigest, u"CRC32C", 0x0008},
    {Authentication, u"None", 0x0800},
    {Authentication, u"CHAP_UNI", 0x1000},
};

BOOLEAN IsWord(const CHAR16 *Text, const CHAR16 *Word) { return CompareText(Text, Word) == 0; }

UINT16 IscsiLoginOptions(CHAR16 *const (&Texts)[IscsiLoginParameterCount]) {
  UINT16 Options = 0;
  for (const LoginOptionWord &Row : LoginOptionWords) {
    if (IsWord(Texts[Row.Parameter], Row.Word)) Options = static_cast<UINT16>(Options | Row.Bit);
  }
  return Options;
}

// Counts the parameters as NextParameter gives them, on a scratch copy since
// it cuts the text: a trailing ',' adds none, an empty one between two adds one.
EFI_STATUS CountParameters(const CHAR16 *Text, UINT64 *Count) {
  UINT64 Length = BoundedTextLength(Text, WholeText);
  CHAR16 *Copy = static_cast<CHAR16 *>(AllocateCopy((Length + 1) * sizeof(CHAR16), Text));
  if (Copy == nullptr) return EFI_OUT_OF_RESOURCES;
  *Count = 0;
  for (CHAR16 *Cursor = Copy; *Cursor != 0; ++*Count) NextParameter(&Cursor);
  FreeBuffer(Copy);
  return EFI_SUCCESS;
}

// TRUE when a ':' comes before any '.': the addresses are IPv6.
BOOLEAN HoldsIpv6Addresses(const CHAR16 *Text) {
  for (; *Text != 0; ++Text) {
    if (*Text == u'.') return FALSE;
    if (*Text == u':') return TRUE;
  }
  return FALSE;
}

EFI_STATUS BuildBluetoothNode(const CHAR16 *Address, UINT8 SubType, UINT64 Length, EFI_DEVICE_PATH_PROTOCOL **Node) {
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, SubType, Length, Node);
  if (EFI_ERROR(Status)) return Status;
  ParseHexBytes(Address, 2 * BluetoothAddressSize, NodeBytes(*Node) + 4, BluetoothAddressSize);
  return EFI_SUCCESS;
}

}  // namespace

UINT64 ParseNetworkProtocol(const CHAR16 *Text) { return WordOrNumber(ProtocolWords, Text); }

EFI_STATUS ParseMacNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Address = NextParameter(&Text);
  CHAR16 *InterfaceTypeText = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_MAC_ADDR_DP, MacNodeLength, Node);
  if (EFI_ERROR(Status)) return Status;
  // The stored type byte decides how many digits the address takes.
  UINT8 InterfaceType = static_cast<UINT8>(TextToNumber(InterfaceTypeText));
  WriteUint8(*Node, 36, InterfaceType);
  UINTN AddressSize = InterfaceType <= LastEthernetInterfaceType ? EthernetAddressSize : MacAddressFieldSize;
  ParseHexBytes(Address, 2 * AddressSize, NodeBytes(*Node) + 4, AddressSize);
  return EFI_SUCCESS;
}

EFI_STATUS ParseIpv4Node(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Remote = NextParameter(&Text);
  CHAR16 *Protocol = NextParameter(&Text);
  CHAR16 *AddressType = NextParameter(&Text);
  CHAR16 *Local = NextParameter(&Text);
  CHAR16 *Gateway = NextParameter(&Text);
  CHAR16 *SubnetMask = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_IPv4_DP, Ipv4NodeLength, Node);
  if (EFI_ERROR(Status)) return Status;
  UINT8 *Bytes = NodeBytes(*Node);
  ParseIpv4Text(Local, Bytes + 4);
  ParseIpv4Text(Remote, Bytes + 8);
  WriteUint16(*Node, 16, ParseNetworkProtocol(Protocol));
  WriteUint8(*Node, 18, IsWord(AddressType, u"Static"));
  if (*Gateway != 0 && *SubnetMask != 0) {
    ParseIpv4Text(Gateway, Bytes + 19);
    ParseIpv4Text(SubnetMask, Bytes + 23);
  }
  return EFI_SUCCESS;
}

EFI_STATUS ParseIpv6Node(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Remote = NextParameter(&Text);
  CHAR16 *Protocol = NextParameter(&Text);
  CHAR16 *OriginText = NextParameter(&Text);
  CHAR16 *Local = NextParameter(&Text);
  CHAR16 *PrefixLength = NextParameter(&Text);
  CHAR16 *Gateway = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_IPv6_DP, Ipv6NodeLength, Node);
  if (EFI_ERROR(Status)) return Status;
  UINT8 *Bytes = NodeBytes(*Node);
  ParseIpv6Text(Local, Bytes + 4);
  ParseIpv6Text(Remote, Bytes + 20);
  WriteUint16(*Node, 40, ParseNetworkProtocol(Protocol));
  UINT64 Origin = Ipv6OtherOrigin;
  FindWord(Ipv6OriginWords, OriginText, &Origin);
  WriteUint8(*Node, 42, Origin);
  if (*PrefixLength != 0 && *Gateway != 0) {
    WriteUint8(*Node, 43, TextToNumber(PrefixLength));
    ParseIpv6Text(Gateway, Bytes + 44);
  }
  return EFI_SUCCESS;
}

EFI_STATUS ParseIscsiNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *TargetName = NextParameter(&Text);
  CHAR16 *PortalGroup = NextParameter(&Text);
  CHAR16 *LogicalUnit = NextParameter(&Text);
  CHAR16 *LoginTexts[IscsiLoginParameterCount];
  for (CHAR16 *&LoginText : LoginTexts) LoginText = NextParameter(&Text);
  CHAR16 *Protocol = NextParameter(&Text);
  // Counting up to the longest length field is enough to refuse a longer name.
  UINT64 NameLength = BoundedTextLength(TargetName, MaxNodeLength);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_ISCSI_DP, IscsiHeaderLength + NameLength, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint16(*Node, 4, *Protocol == 0 || IsWord(Protocol, u"TCP") ? 0 : 1);
  WriteUint16(*Node, 6, IscsiLoginOptions(LoginTexts));
  WriteReversedUint64(*Node, 8, ReadNumber64(LogicalUnit));
  WriteUint16(*Node, 16, TextToNumber(PortalGroup));
  // The zero byte after the name is already there: the node starts zeroed.
  WriteNarrowText(*Node, 18, TargetName, NameLength);
  return EFI_SUCCESS;
}

EFI_STATUS ParseVlanNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *VlanId = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_VLAN_DP, VlanNodeLength, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint16(*Node, 4, TextToNumber(VlanId));
  return EFI_SUCCESS;
}

EFI_STATUS ParseDnsNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  UINT64 Count = 0;
  EFI_STATUS Status = CountParameters(Text, &Count);
  if (EFI_ERROR(Status) || Count == 0) return Status;
  Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_DNS_DP, DnsHeaderLength + DnsEntrySize * Count, Node);
  if (EFI_ERROR(Status)) return Status;
  // One family for all entries, decided on the whole text before it is cut.
  BOOLEAN IsIpv6 = HoldsIpv6Addresses(Text);
  WriteUint8(*Node, 4, IsIpv6);
  UINT8 *Entry = NodeBytes(*Node) + DnsHeaderLength;
  for (UINT64 Index = 0; Index < Count; ++Index, Entry += DnsEntrySize) {
    CHAR16 *Address = NextParameter(&Text);
    if (IsIpv6) {
      ParseIpv6Text(Address, Entry);
    } else {
      ParseIpv4Text(Address, Entry);
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS ParseUriNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Uri = NextParameter(&Text);
  UINT64 UriLength = BoundedTextLength(Uri, MaxNodeLength - UriHeaderLength);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_URI_DP, UriHeaderLength + UriLength, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteNarrowText(*Node, 4, Uri, UriLength);
  return EFI_SUCCESS;
}

EFI_STATUS ParseBluetoothNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return BuildBluetoothNode(NextParameter(&Text), MSG_BLUETOOTH_DP, BluetoothNodeLength, Node);
}

EFI_STATUS ParseWiFiNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Ssid = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_WIFI_DP, WiFiNodeLength, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteNarrowText(*Node, 4, Ssid, BoundedTextLength(Ssid, SsidFieldSize));
  return EFI_SUCCESS;
}

EFI_STATUS ParseBluetoothLeNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Address = NextParameter(&Text);
  CHAR16 *AddressType = NextParameter(&Text);
  EFI_STATUS Status = BuildBluetoothNode(Address, MSG_BLUETOOTH_LE_DP, BluetoothLeNodeLength, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint8(*Node, 10, TextToNumber(AddressType));
  return EFI_SUCCESS;
}

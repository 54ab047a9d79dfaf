// SPDX-License-Identifier: BSD-2-Clause
#include "devpath/node_parsing.h"

#include <initializer_list>
#include <string>

#include "tests/devpath/device_path_test_support.h"

namespace {

// The node that closes a whole path: type 0x7F, subtype 0xFF, then length 4 as a little-endian
// 16-bit value. ExpectPaths rows need it at the end of the expected bytes, and it accounts for the
// extra 4 in the size checks on ConvertedPath.
const Bytes End = {0x7F, 0xFF, 0x04, 0x00};

// The parentheses matter: Bytes{Count, 0} would be a list of two elements, not Count zero bytes.
Bytes Zeros(size_t Count) { return Bytes(Count, 0); }

// The parts one after another: one part per node field.
Bytes Join(std::initializer_list<Bytes> Parts) {
  // Nothing is padded or aligned between parts, so the part sizes must add up to the length in the
  // node header. In an IPv4 row, 4 + 4 + 4 + 4 + 2 + 1 + 4 + 4 gives 27, the 0x1B of its header.
  Bytes Joined;
  for (const Bytes &Part : Parts) Joined.insert(Joined.end(), Part.begin(), Part.end());
  return Joined;
}

using NetworkNodeTest = DevicePathTest;

// The address field is 32 bytes whatever the type, so the node length stays 4 + 32 + 1 = 37
// (0x25). Types 0 and 1 read 12 digits into the first 6 bytes and leave 26 zero; the other types
// tried, 2 and 6, need 64 digits. That is why the same 12 digits fill the address for type 1 but
// leave it zero for type 2.
TEST_F(NetworkNodeTest, MacTakesAsManyDigitsAsItsInterfaceTypeNeeds) {
  Bytes Address32;
  std::u16string Digits64;
  for (int Index = 0; Index < 32; ++Index) {
    // Gives 32 different, nonzero bytes from 0x01 to 0xF9, so a byte that is skipped, swapped or
    // left unread shows up. Index 3 gives 25, or 0x19, and adds the digits '1' and '9', high half
    // first.
    Address32.push_back(static_cast<UINT8>(Index * 8 + 1));
    const char16_t Hex[] = u"0123456789ABCDEF";
    Digits64 += Hex[Address32.back() >> 4];
    Digits64 += Hex[Address32.back() & 0xF];
  }
  // Type 2, the first beyond Ethernet, and any other take all 64 digits.
  const std::u16string Type2 = u"MAC(" + Digits64 + u",2)";
  const std::u16string Type6 = u"MAC(" + Digits64 + u",6)";
  const Bytes Header = {0x03, 0x0B, 0x25, 0x00};
  const Bytes Ethernet = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  ExpectPaths({
      {__LINE__, Type2.c_str(), Join({Header, Address32, {0x02}, End})},
      {__LINE__, Type6.c_str(), Join({Header, Address32, {0x06}, End})},
      {__LINE__, u"MAC(0A1B2C3D4E5F,1)",
       Join({Header,
             Join({Ethernet, Zeros(26)}),  // address
             {0x01},                       // interface type
             End})},
      {__LINE__, u"MAC(0a1b2c3d4e5f)", Join({Header, Ethernet, Zeros(26), {0x00}, End})},
      // Only the first 12 digits count for types 0 and 1.
      {__LINE__, u"MAC(0A1B2C3D4E5F6A,0)", Join({Header, Ethernet, Zeros(26), {0x00}, End})},
      // Too few digits, a non-digit among them: the address stays zero.
      {__LINE__, u"MAC(0A1B2C3D4E,0)", Join({Header, Zeros(32), {0x00}, End})},
      {__LINE__, u"MAC(0A-1B-2C-3D-4E-5F,0)", Join({Header, Zeros(32), {0x00}, End})},
      {__LINE__, u"MAC(0A1B2C3D4E5F,2)", Join({Header, Zeros(32), {0x02}, End})},
      {__LINE__, u"MAC(0A1B2C3D4E5F,6)", Join({Header, Zeros(32), {0x06}, End})},
      {__LINE__, u"MAC(,1)", Join({Header, Zeros(32), {0x01}, End})},
      // The stored type byte decides: 0x101 is stored as 1.
      {__LINE__, u"MAC(0A1B2C3D4E5F,0x101)", Join({Header, Ethernet, Zeros(26), {0x01}, End})},
  });
}

// Text and node differ in order: the text names the remote address first and the local one fourth,
// while the node stores local before remote. Swapping the two in a row would still look plausible.
// Missing parameters keep the node at its full 27 bytes, so IPv4() is the header and 23 zeros.
TEST_F(NetworkNodeTest, Ipv4NodeFields) {
  const Bytes Header = {0x03, 0x0C, 0x1B, 0x00};
  // The text form has no parameter for the ports, so both 16-bit fields are expected to be zero in
  // each row.
  const Bytes Ports = Zeros(4);
  ExpectPaths({
      {__LINE__, u"IPv4(192.168.0.1,TCP,Static,192.168.0.2)",
       Join({Header,
             {0xC0, 0xA8, 0x00, 0x02},  // local address
             {0xC0, 0xA8, 0x00, 0x01},  // remote address
             Ports,                     // local and remote port
             {0x06, 0x00},              // protocol
             {0x01},                    // static address flag
             Zeros(4),                  // gateway
             Zeros(4),                  // subnet mask
             End})},
      {__LINE__, u"IPv4(10.0.0.1,UDP,DHCP,10.0.0.2,10.0.0.254,255.255.255.0)",
       Join({Header,
             {10, 0, 0, 2},       // local address
             {10, 0, 0, 1},       // remote address
             Ports,               // local and remote port
             {0x11, 0x00},        // protocol
             {0x00},              // static address flag
             {10, 0, 0, 254},     // gateway
             {255, 255, 255, 0},  // subnet mask
             End})},
      // An empty subnet mask leaves the gateway unread too.
      {__LINE__, u"IPv4(10.0.0.1,UDP,DHCP,10.0.0.2,10.0.0.254,)",
       Join({Header, {10, 0, 0, 2}, {10, 0, 0, 1}, Ports, {0x11, 0x00}, {0x00}, Zeros(8), End})},
      {__LINE__, u"IPv4(10.0.0.1,,,,,255.255.255.0)",
       Join({Header, Zeros(4), {10, 0, 0, 1}, Ports, {0x00, 0x00}, {0x00}, Zeros(8), End})},
      // A protocol number keeps its low 16 bits; words need their exact case.
      {__LINE__, u"IPv4(10.0.0.1,47)",
       Join({Header, Zeros(4), {10, 0, 0, 1}, Ports, {47, 0x00}, {0x00}, Zeros(8), End})},
      {__LINE__, u"IPv4(10.0.0.1,0x12345,static)",
       Join({Header, Zeros(4), {10, 0, 0, 1}, Ports, {0x45, 0x23}, {0x00}, Zeros(8), End})},
      {__LINE__, u"IPv4(10.0.0.1,tcp,Static )",
       Join({Header, Zeros(4), {10, 0, 0, 1}, Ports, {0x00, 0x00}, {0x00}, Zeros(8), End})},
      // Rejected addresses stay zero.
      {__LINE__, u"IPv4(1.2.3.256,6,Static,1.2.3,1.2.x.4,1.2.3.4)",
       Join({Header, Zeros(4), Zeros(4), Ports, {0x06, 0x00}, {0x01}, Zeros(4), {1, 2, 3, 4}, End})},
      {__LINE__, u"IPv4()", Join({Header, Zeros(23), End})},
  });
}

// The 60 bytes are header 4, local 16, remote 16, ports 4, protocol 2, origin 1, prefix length 1
// and gateway 16. The origin therefore sits at offset 42 and does not default to zero: IPv6()
// expects 38 zeros after the header, then 2, then 17 zeros. Gateway and prefix length are read as
// a pair, so a row that gives one without the other expects 17 zero bytes there.
TEST_F(NetworkNodeTest, Ipv6NodeFields) {
  const Bytes Header = {0x03, 0x0D, 0x3C, 0x00};
  const Bytes Fe80_1 = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
  const Bytes Fe80_2 = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02};
  const Bytes Fe80_fffe = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFE};
  ExpectPaths({
      {__LINE__, u"IPv6(fe80::1,TCP,Static,fe80::2,64,FE80::FFFE)",
       Join({Header,
             Fe80_2,        // local address
             Fe80_1,        // remote address
             Zeros(4),      // local and remote port
             {0x06, 0x00},  // protocol
             {0x00},        // address origin
             {64},          // prefix length
             Fe80_fffe,     // gateway
             End})},
      {__LINE__, u"IPv6(fe80::1,UDP,StatelessAutoConfigure,fe80::2,0x80,fe80::fffe)",
       Join({Header, Fe80_2, Fe80_1, Zeros(4), {0x11, 0x00}, {0x01}, {0x80}, Fe80_fffe, End})},
      // A gateway without a prefix length, or the reverse, reads neither.
      {__LINE__, u"IPv6(fe80::1,17,StatefulAutoConfigure,fe80::2,,fe80::fffe)",
       Join({Header, Fe80_2, Fe80_1, Zeros(4), {0x11, 0x00}, {0x02}, {0x00}, Zeros(16), End})},
      {__LINE__, u"IPv6(fe80::1,17,,fe80::2,64)",
       Join({Header, Fe80_2, Fe80_1, Zeros(4), {0x11, 0x00}, {0x02}, {0x00}, Zeros(16), End})},
      // The prefix length keeps its low 8 bits; rejected addresses stay zero.
      {__LINE__, u"IPv6(1:2:3,0x10006,static,1::2::3,0x140,fe80::1ffff)",
       Join({Header, Zeros(16), Zeros(16), Zeros(4), {0x06, 0x00}, {0x02}, {0x40}, Zeros(16), End})},
      {__LINE__, u"IPv6()", Join({Header, Zeros(38), {0x02}, Zeros(17), End})},
  });
}

// Static is 0 here but 1 in the IPv4 flag, so the two nodes can't share one word table. Text that
// matches no word, the digit 0 included, falls back to 2, the same value as StatefulAutoConfigure.
TEST_F(NetworkNodeTest, Ipv6AddressOriginWords) {
  struct OriginCase {
    int Line;
    const char16_t *Text;
    UINT8 Origin;
  };
  const OriginCase Cases[] = {
      {__LINE__, u"IPv6(::1,6,Static)", 0},
      {__LINE__, u"IPv6(::1,6,StatelessAutoConfigure)", 1},
      {__LINE__, u"IPv6(::1,6,StatefulAutoConfigure)", 2},
      {__LINE__, u"IPv6(::1,6,static)", 2},
      {__LINE__, u"IPv6(::1,6, Static)", 2},
      {__LINE__, u"IPv6(::1,6,)", 2},
      {__LINE__, u"IPv6(::1,6,0)", 2},
  };
  for (const OriginCase &C : Cases) {
    SCOPED_TRACE(C.Line);
    Bytes Path = ConvertedPath(C.Text);
    // The 60-byte node plus the 4-byte end node. The assertion must come before the index below,
    // since a shorter result would be read out of bounds; when it fails it also ends the test,
    // leaving later cases unrun.
    ASSERT_EQ(Path.size(), 64u);
    EXPECT_EQ(Path[42], C.Origin);
  }
}

// The protocol of both address nodes: a word, else a number kept to 16 bits.
TEST_F(NetworkNodeTest, NetworkProtocolWordsAndNumbers) {
  struct ProtocolCase {
    int Line;
    const char16_t *Text;
    UINT16 Protocol;
  };
  const ProtocolCase Cases[] = {
      {__LINE__, u"UDP", 17},
      {__LINE__, u"TCP", 6},
      {__LINE__, u"udp", 0},
      {__LINE__, u"TCP ", 0},
      {__LINE__, u"", 0},
      {__LINE__, u"0x11", 17},
      {__LINE__, u" 47", 47},
      {__LINE__, u"0x12345", 0x2345},
      {__LINE__, u"99999999999999999999", 0xFFFF},
  };
  // Both nodes get the same text, so a change to the protocol rules of one and not the other fails
  // here. The comma before the text leaves the remote address empty and makes the text the second
  // parameter.
  for (const ProtocolCase &C : Cases) {
    SCOPED_TRACE(C.Line);
    const Bytes Ipv4 = ConvertedPath(u"IPv4(," + std::u16string(C.Text) + u")");
    const Bytes Ipv6 = ConvertedPath(u"IPv6(," + std::u16string(C.Text) + u")");
    ASSERT_EQ(Ipv4.size(), 27u + 4);
    ASSERT_EQ(Ipv6.size(), 60u + 4);
    // The protocol follows the header, two addresses and 4 port bytes: 4 + 2 × 4 + 4 = 16 for
    // IPv4, and 4 + 2 × 16 + 4 = 40 for IPv6.
    EXPECT_EQ(ReadLittleEndian(Ipv4, 16, 2), C.Protocol);
    EXPECT_EQ(ReadLittleEndian(Ipv6, 40, 2), C.Protocol);
  }
}

// The name comes first in the text but last in the node, after 18 fixed bytes, and is stored with
// a terminating zero: tgt gives 18 + 4 = 22 (0x16). Login options are added up from three words:
// CRC32C as header digest is 0x0002, as data digest 0x0008, and the login method None is 0x0800,
// together 0x080A, stored as 0A 08. An empty or unknown method adds nothing, which differs from
// None. For the protocol, TCP and an empty text give 0, while UDP and tcp give 1.
TEST_F(NetworkNodeTest, IscsiNodeFields) {
  ExpectPaths({
      {__LINE__, u"iSCSI(tgt,1,0x10,CRC32C,None,CHAP_UNI,TCP)",
       Join({{0x03, 0x13, 0x16, 0x00},
             {0x00, 0x00},                                      // network protocol
             {0x02, 0x10},                                      // login options
             {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10},  // logical unit, reversed
             {0x01, 0x00},                                      // target portal group
             {0x74, 0x67, 0x74, 0x00},                          // target name
             End})},
      {__LINE__, u"iSCSI(tgt,1,0,None,None,None,)",
       Join({{0x03, 0x13, 0x16, 0x00},
             {0x00, 0x00},
             {0x00, 0x08},
             Zeros(8),
             {0x01, 0x00},
             {0x74, 0x67, 0x74, 0x00},
             End})},
      {__LINE__, u"iSCSI(tgt,1,0,None,None,None,UDP)",
       Join({{0x03, 0x13, 0x16, 0x00},
             {0x01, 0x00},
             {0x00, 0x08},
             Zeros(8),
             {0x01, 0x00},
             {0x74, 0x67, 0x74, 0x00},
             End})},
      // Every byte of the unit reversed, the portal group cut to 16 bits,
      // all digest bits; words need their exact case.
      {__LINE__, u"iSCSI(t,0x12345,0x0102030405060708,CRC32C,CRC32C,None,tcp)",
       Join({{0x03, 0x13, 0x14, 0x00},
             {0x01, 0x00},                                      // network protocol
             {0x0A, 0x08},                                      // login options
             {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},  // logical unit, reversed
             {0x45, 0x23},                                      // target portal group
             {0x74, 0x00},                                      // target name
             End})},
      {__LINE__, u"iSCSI(t,,18446744073709551615,crc32c,CRC32C ,none,)",
       Join({{0x03, 0x13, 0x14, 0x00}, {0x00, 0x00}, {0x00, 0x00}, Bytes(8, 0xFF), {0x00, 0x00}, {0x74, 0x00}, End})},
      {__LINE__, u"iSCSI(t,,,,,CHAP_UNI)",
       Join({{0x03, 0x13, 0x14, 0x00}, {0x00, 0x00}, {0x00, 0x10}, Zeros(8), {0x00, 0x00}, {0x74, 0x00}, End})},
      // Each name character keeps its low 8 bits.
      {__LINE__, u"iSCSI(\u0141q)",
       Join({{0x03, 0x13, 0x15, 0x00}, {0x00, 0x00}, {0x00, 0x00}, Zeros(8), {0x00, 0x00}, {0x41, 0x71, 0x00}, End})},
      {__LINE__, u"iSCSI()", Join({{0x03, 0x13, 0x13, 0x00}, Zeros(15), End})},
  });
}

// 19 + n bytes: a name of n = 65516 characters fills the length field exactly.
TEST_F(NetworkNodeTest, IscsiTargetNameTooLongForTheNodeIsRefused) {
  ExpectLengthBoundaries({
      {__LINE__, [](size_t Count) { return u"iSCSI(" + std::u16string(Count, u'n') + u",7)"; }, 65516, 0xFFFF,
       [](const Bytes &Node) {
         // Offset 16 is the low byte of the portal group, after header 4, protocol 2, options 2
         // and unit 8. Finding 7 there shows that the parameter behind the very long name was
         // still read.
         EXPECT_EQ(Node[16], 7);
         EXPECT_EQ(Node[Node.size() - 2], 'n');
         EXPECT_EQ(Node.back(), 0);
       }},
  });
}

// Text without digits, or none at all, still makes a node with id 0, whereas Dns() makes no node.
// 0x10005 does not fit the 16-bit field and is stored as 5.
TEST_F(NetworkNodeTest, VlanNodeFields) {
  ExpectPaths({
      {__LINE__, u"Vlan(100)",
       Join({{0x03, 0x14, 0x06, 0x00},
             {0x64, 0x00},  // VLAN id
             End})},
      {__LINE__, u"Vlan(0xFFF)", Join({{0x03, 0x14, 0x06, 0x00}, {0xFF, 0x0F}, End})},
      {__LINE__, u"Vlan(0x10005)", Join({{0x03, 0x14, 0x06, 0x00}, {0x05, 0x00}, End})},
      {__LINE__, u"Vlan(abc)", Join({{0x03, 0x14, 0x06, 0x00}, {0x00, 0x00}, End})},
      {__LINE__, u"Vlan()", Join({{0x03, 0x14, 0x06, 0x00}, {0x00, 0x00}, End})},
  });
}

// The length is 5 + 16 × entries, so one, two and three entries give 0x15, 0x25 and 0x35. An IPv4
// entry uses the first 4 of its 16 bytes. In a mixed list, the addresses of the other family keep
// their slot but stay zero. With neither '.' nor ':' in the text, as in Dns(a,), the flag is 0.
TEST_F(NetworkNodeTest, DnsNodeFields) {
  const Bytes Loopback6 = Join({Zeros(15), {0x01}});
  ExpectPaths({
      {__LINE__, u"Dns(1.2.3.4,5.6.7.8)",
       Join({{0x03, 0x1F, 0x25, 0x00},
             {0x00},                                       // address family flag
             Join({{0x01, 0x02, 0x03, 0x04}, Zeros(12)}),  // entry 0
             Join({{0x05, 0x06, 0x07, 0x08}, Zeros(12)}),  // entry 1
             End})},
      {__LINE__, u"Dns(::1)",
       Join({{0x03, 0x1F, 0x15, 0x00},
             {0x01},     // address family flag
             Loopback6,  // entry 0
             End})},
      // The first '.' or ':' of the whole text decides the family of all.
      {__LINE__, u"Dns(1.2.3.4,::1)",
       Join({{0x03, 0x1F, 0x25, 0x00}, {0x00}, {1, 2, 3, 4}, Zeros(12), Zeros(16), End})},
      {__LINE__, u"Dns(a,::1)", Join({{0x03, 0x1F, 0x25, 0x00}, {0x01}, Zeros(16), Loopback6, End})},
      {__LINE__, u"Dns(::1,1.2.3.4)", Join({{0x03, 0x1F, 0x25, 0x00}, {0x01}, Loopback6, Zeros(16), End})},
      // An empty parameter counts, a trailing ',' does not.
      {__LINE__, u"Dns(a,)", Join({{0x03, 0x1F, 0x15, 0x00}, {0x00}, Zeros(16), End})},
      {__LINE__, u"Dns(,)", Join({{0x03, 0x1F, 0x15, 0x00}, {0x00}, Zeros(16), End})},
      {__LINE__, u"Dns(1.2.3.4,,5.6.7.8,)",
       Join({{0x03, 0x1F, 0x35, 0x00}, {0x00}, {1, 2, 3, 4}, Zeros(12), Zeros(16), {5, 6, 7, 8}, Zeros(12), End})},
      // No parameter, no node: the path goes on without it.
      {__LINE__, u"Dns()", End},
      {__LINE__, u"Vlan(1)/Dns()/Vlan(2)",
       Join({{0x03, 0x14, 0x06, 0x00, 0x01, 0x00}, {0x03, 0x14, 0x06, 0x00, 0x02, 0x00}, End})},
  });
  // The pointer starts out non-null, so the null below proves that the call wrote it. Success
  // together with a null node is a valid result here, and a caller must not take EFI_SUCCESS as
  // proof that there is a node.
  EFI_DEVICE_PATH_PROTOCOL Sentinel{};
  EFI_DEVICE_PATH_PROTOCOL *Node = &Sentinel;
  EXPECT_EQ(ConvertTextToDeviceNode(u"Dns()", &Node), EFI_SUCCESS);
  EXPECT_EQ(Node, nullptr);
}

// 5 + 16 × count bytes: 4095 entries fit, 4096 do not.
TEST_F(NetworkNodeTest, DnsAddressesTooManyForTheNodeAreRefused) {
  // The text ends in a comma, which adds no entry, so Count repeats give exactly Count addresses.
  auto Dns = [](size_t Count) {
    std::u16string Text = u"Dns(";
    for (size_t Index = 0; Index < Count; ++Index) Text += u"1.2.3.4,";
    return Text + u")";
  };
  ExpectLengthBoundaries({
      {__LINE__, Dns, 4095, 5 + 16 * 4095, [](const Bytes &Node) { EXPECT_EQ(Node[5 + 16 * 4094 + 3], 4); }},
  });
}

// The length is 4 plus the character count, with no zero stored at the end, so a reader must take
// the end of the URI from the node length. Uri() is a bare header.
TEST_F(NetworkNodeTest, UriNodeFields) {
  ExpectPaths({
      {__LINE__, u"Uri(abc)",
       Join({{0x03, 0x18, 0x07, 0x00},
             {0x61, 0x62, 0x63},  // URI, no terminating zero
             End})},
      {__LINE__, u"Uri(http://10.0.0.1/boot.efi)",
       Join({{0x03, 0x18, 0x1C, 0x00},
             {'h', 't', 't', 'p', ':', '/', '/', '1', '0', '.', '0', '.',
              '0', '.', '1', '/', 'b', 'o', 'o', 't', '.', 'e', 'f', 'i'},
             End})},
      // A ',' ends the URI; each character keeps its low 8 bits.
      {__LINE__, u"Uri(a,b)", Join({{0x03, 0x18, 0x05, 0x00}, {0x61}, End})},
      {__LINE__, u"Uri(\u0141 )", Join({{0x03, 0x18, 0x06, 0x00}, {0x41, 0x20}, End})},
      {__LINE__, u"Uri()", Join({{0x03, 0x18, 0x04, 0x00}, End})},
  });
}

TEST_F(NetworkNodeTest, UriLongerThanTheNodeKeepsItsFirst65531Characters) {
  // The exact fit, one character too many, and far too many. A length simply cut to 16 bits would
  // become 0 for 65532 characters (4 + 65532 = 65536) and 37860 for 300000, so these sizes expose
  // an unchecked sum.
  for (size_t UriLength : {size_t{65531}, size_t{65532}, size_t{300000}}) {
    SCOPED_TRACE(UriLength);
    std::u16string Uri(UriLength, u'u');
    // Marks the last character that fits, index 65530, so the check below shows that the front of
    // the URI is kept right up to the limit.
    Uri[65530] = u'z';
    Bytes Path = ConvertedPath(u"Uri(" + Uri + u")");
    ASSERT_EQ(Path.size(), 0xFFFFu + 4);
    EXPECT_EQ(Path[2], 0xFF);
    EXPECT_EQ(Path[3], 0xFF);
    EXPECT_EQ(Path[4 + 65530], 'z');
    EXPECT_EQ(Bytes(Path.end() - 4, Path.end()), End);
  }
}

// Twelve hex digits are needed, and what follows them is ignored. The text 0x1B2C3D4E5F also has
// twelve characters, but its x is not a digit, so the address stays zero: no 0x prefix is accepted
// here, unlike in number parameters.
TEST_F(NetworkNodeTest, BluetoothNodeFields) {
  ExpectPaths({
      {__LINE__, u"Bluetooth(0A1B2C3D4E5F)",
       Join({{0x03, 0x1B, 0x0A, 0x00},
             {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F},  // device address
             End})},
      {__LINE__, u"Bluetooth(0a1b2c3d4e5fFF,1)",
       Join({{0x03, 0x1B, 0x0A, 0x00}, {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, End})},
      {__LINE__, u"Bluetooth(0A1B2C3D4E)", Join({{0x03, 0x1B, 0x0A, 0x00}, Zeros(6), End})},
      {__LINE__, u"Bluetooth(0x1B2C3D4E5F)", Join({{0x03, 0x1B, 0x0A, 0x00}, Zeros(6), End})},
      {__LINE__, u"Bluetooth()", Join({{0x03, 0x1B, 0x0A, 0x00}, Zeros(6), End})},
  });
}

// Address and type are read independently: with the bad digit G the address stays zero, yet 0x102
// is still stored as type 2. Words such as public are not known for the type and read as 0.
TEST_F(NetworkNodeTest, BluetoothLeNodeFields) {
  ExpectPaths({
      {__LINE__, u"BluetoothLE(0A1B2C3D4E5F,1)",
       Join({{0x03, 0x1E, 0x0B, 0x00},
             {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F},  // device address
             {0x01},                                // address type
             End})},
      {__LINE__, u"BluetoothLE(0A1B2C3D4E5F)",
       Join({{0x03, 0x1E, 0x0B, 0x00}, {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, {0x00}, End})},
      {__LINE__, u"BluetoothLE(0A1B2C3D4E5G,0x102)", Join({{0x03, 0x1E, 0x0B, 0x00}, Zeros(6), {0x02}, End})},
      {__LINE__, u"BluetoothLE(,public)", Join({{0x03, 0x1E, 0x0B, 0x00}, Zeros(6), {0x00}, End})},
  });
}

TEST_F(NetworkNodeTest, WiFiNodeFields) {
  const std::u16string Ssid40 = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  // Narrows each 16-bit character to one byte, which loses nothing because the text is plain
  // ASCII.
  Bytes First32(Ssid40.begin(), Ssid40.begin() + 32);
  ExpectPaths({
      {__LINE__, u"Wi-Fi(Home)",
       Join({{0x03, 0x1C, 0x24, 0x00},
             Join({{0x48, 0x6F, 0x6D, 0x65}, Zeros(28)}),  // SSID
             End})},
      {__LINE__, u"Wi-Fi(My Net,x)", Join({{0x03, 0x1C, 0x24, 0x00}, {'M', 'y', ' ', 'N', 'e', 't'}, Zeros(26), End})},
      {__LINE__, u"Wi-Fi(\u0141)", Join({{0x03, 0x1C, 0x24, 0x00}, {0x41}, Zeros(31), End})},
      {__LINE__, u"Wi-Fi()", Join({{0x03, 0x1C, 0x24, 0x00}, Zeros(32), End})},
  });
  // 32 characters and more fill the field with no terminating zero.
  const Bytes Filled = Join({{0x03, 0x1C, 0x24, 0x00}, First32, End});
  // Exactly 32 characters and then 40 must give the same node, so the surplus is dropped without
  // reaching the end node behind the field.
  EXPECT_EQ(HexText(ConvertedPath(u"Wi-Fi(" + Ssid40.substr(0, 32) + u")")), HexText(Filled));
  EXPECT_EQ(HexText(ConvertedPath(u"Wi-Fi(" + Ssid40 + u")")), HexText(Filled));
}

// A comma outside parentheses starts a new instance, stored as the node 7F 01 04 00, while the
// single End closes the whole path. The commas within the parameter lists must not split anything.
TEST_F(NetworkNodeTest, NetworkNodesCombineWithOtherNodes) {
  const Bytes PciRoot0 = {0x02, 0x01, 0x0C, 0x00, 0xD0, 0x41, 0x03, 0x0A, 0x00, 0x00, 0x00, 0x00};
  // The node stores the function before the device, the reverse of the text, so Pci(2,0) ends in
  // 00 02.
  const Bytes Pci20 = {0x01, 0x01, 0x06, 0x00, 0x00, 0x02};
  const Bytes Mac = Join({{0x03, 0x0B, 0x25, 0x00}, {0x52, 0x54, 0x00, 0x12, 0x34, 0x56}, Zeros(26), {0x01}});
  ExpectPaths({
      {__LINE__, u"PciRoot(0)/Pci(2,0)/MAC(525400123456,1)/IPv4(10.0.0.1,TCP,DHCP,10.0.0.2)/Uri(http://x/a)",
       Join(
           {PciRoot0,  // PciRoot(0)
            Pci20,     // Pci(2,0)
            Mac,       // MAC
            Join({{0x03, 0x0C, 0x1B, 0x00, 10, 0, 0, 2, 10, 0, 0, 1, 0, 0, 0, 0, 0x06, 0x00, 0x00}, Zeros(8)}),  // IPv4
            {0x03, 0x18, 0x0E, 0x00, 'h', 't', 't', 'p', ':', '/', '/', 'x', '/', 'a'},                          // Uri
            End})},
      // Two instances: Vlan over the MAC, then iSCSI after DNS.
      {__LINE__, u"PciRoot(0)/Pci(2,0)/MAC(525400123456,1)/Vlan(7),Pci(2,0)/Dns(10.0.0.53)/iSCSI(t,1,2)",
       Join({PciRoot0,                                                                                // PciRoot(0)
             Pci20,                                                                                   // Pci(2,0)
             Mac,                                                                                     // MAC
             {0x03, 0x14, 0x06, 0x00, 0x07, 0x00},                                                    // Vlan
             {0x7F, 0x01, 0x04, 0x00},                                                                // end of instance
             Pci20,                                                                                   // Pci(2,0)
             Join({{0x03, 0x1F, 0x15, 0x00, 0x00, 10, 0, 0, 53}, Zeros(12)}),                         // Dns
             {0x03, 0x13, 0x14, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x01, 0x00, 't', 0x00},  // iSCSI
             End})},
  });
}

// The text uses each keyword this fixture covers once, spread over two instances, so failures can
// also strike after a finished first instance. A parser added to these tests belongs in this text
// too.
TEST_F(NetworkNodeTest, AllocationFailureAnywhereGivesNullAndLeaksNothing) {
  const char16_t Text[] =
      u"PciRoot(0)/Pci(2,0)/MAC(525400123456,1)/Vlan(7)/IPv4(10.0.0.1)/IPv6(::1)/Dns(10.0.0.53,10.0.0.54)"
      u"/iSCSI(t,1,2)/Uri(http://x/a),Bluetooth(0A1B2C3D4E5F)/BluetoothLE(0A1B2C3D4E5F,1)/Wi-Fi(Home)";
  ExpectAllocationFailuresGiveNull(Text, 12);
}

TEST_F(NetworkNodeTest, DnsAllocationFailuresGiveNoNode) {
  // The scratch copy for counting, then the node.
  for (UINTN Failing = 1; Failing <= 2; ++Failing) {
    SCOPED_TRACE(Failing);
    // Rebuilt in each round as a writable array, so whatever a call does to its text can't affect
    // the next round.
    CHAR16 Parameters[] = u"1.2.3.4,5.6.7.8";
    EFI_DEVICE_PATH_PROTOCOL Sentinel{};
    EFI_DEVICE_PATH_PROTOCOL *Node = &Sentinel;
    // Set right before the call, so the first and second allocations counted are the parser's own.
    Sim.Pool().FailAllocation(Failing);
    EXPECT_EQ(ParseKeywordNode(u"Dns", Parameters, &Node), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(Node, nullptr);
  }
  // Allocations are counted from 1, so 0 matches none and no failure stays set after the loop.
  Sim.Pool().FailAllocation(0);
}

}  // namespace

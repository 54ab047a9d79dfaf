// Messaging (type 3) nodes of serial lines: the UART node and the
// Vendor-defined nodes whose well-known GUID names a terminal type, the UART
// flow control or a debug port.
#include "devpath/messaging_serial_nodes.h"

#include "devpath/hardware_acpi_nodes.h"
#include "support/memory.h"
#include "support/text_readers.h"

namespace {

// Turns the text of the serial line keywords into UEFI messaging device path nodes: the UART
// settings, and vendor nodes marked by a well-known GUID. A parser that reads parameters here cuts
// them from the text first, in written order, then creates the node, returns early if that fails,
// and last fills the fields in by byte offset. The fixed vendor nodes share one helper for header
// and GUID, and the flow control parser adds its map behind them.
constexpr UINT8 MSG_VENDOR_DP = 0x0A;
constexpr UINT8 MSG_UART_DP = 0x0E;

// Lengths count the whole node: 4 header bytes and a 16-byte GUID make 20, and the four-byte flow
// control map makes 24.
constexpr UINT64 VendorGuidNodeLength = 20;
constexpr UINT64 FlowControlNodeLength = 24;
// 4 header bytes, 4 reserved, 8 of baud rate and one each for data bits, parity and stop bits.
constexpr UINT64 UartNodeLength = 19;

constexpr EFI_GUID PcAnsiGuid = {0xE0C14753, 0xF9BE, 0x11D2, {0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
constexpr EFI_GUID Vt100Guid = {0xDFA66065, 0xB419, 0x11D3, {0x9A, 0x2D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
constexpr EFI_GUID Vt100PlusGuid = {0x7BAEC70B, 0x57E0, 0x4C76, {0x8E, 0x87, 0x2F, 0x9E, 0x28, 0x08, 0x83, 0x43}};
constexpr EFI_GUID Utf8Guid = {0xAD15A0D6, 0x8BEC, 0x4ACF, {0xA0, 0x73, 0xD0, 0x1D, 0xE7, 0x7E, 0x2D, 0x88}};
constexpr EFI_GUID DebugPortGuid = {0xEBA4E8D2, 0x3858, 0x41EC, {0xA2, 0x81, 0x26, 0x47, 0xBA, 0x96, 0x60, 0xD0}};
constexpr EFI_GUID UartFlowControlGuid = {0x37499A9D, 0x542F, 0x4C89, {0xA0, 0x26, 0x35, 0xDA, 0x14, 0x20, 0x94, 0xE4}};

constexpr ParameterWord FlowControlWords[] = {
    {u"XonXoff", 2},
    {u"Hardware", 1},
};
constexpr ParameterWord BaudRateWords[] = {
    {u"DEFAULT", 115200},
};
constexpr ParameterWord DataBitsWords[] = {
    {u"DEFAULT", 8},
};
// The words are codes, not amounts: "1.5" gives 2 and "2" gives 3, so they must be looked up
// before the text is read as a number.
constexpr ParameterWord StopBitsWords[] = {
    {u"D", 0},
    {u"1", 1},
    {u"1.5", 2},
    {u"2", 3},
};

// Parity goes by the first character alone.
struct ParityLetter {
  CHAR16 Letter;
  UINT8 Value;
};

constexpr ParityLetter ParityLetters[] = {
    {u'D', 0}, {u'N', 1}, {u'E', 2}, {u'O', 3}, {u'M', 4}, {u'S', 5},
};

// Unlike the other parameters, a flow control map is never read as a number.
UINT64 FlowControlMap(const CHAR16 *Text) {
  UINT64 Value = 0;
  // Value keeps its 0 when no word matches, so unknown text gives an empty map and no error.
  FindWord(FlowControlWords, Text, &Value);
  return Value;
}

UINT64 BaudRate(const CHAR16 *Text) {
  UINT64 Value = 0;
  if (!FindWord(BaudRateWords, Text, &Value)) TextToNumber64(Text, &Value);
  return Value;
}

UINT64 Parity(const CHAR16 *Text) {
  for (const ParityLetter &Row : ParityLetters) {
    // "Even" and "E" both give 2. Case counts, so "even" goes on to the number reader, as empty
    // text does.
    if (Text[0] == Row.Letter) return Row.Value;
  }
  return TextToNumber(Text);
}

// A vendor-defined messaging node of Length bytes carrying Guid.
EFI_STATUS CreateVendorGuidNode(const EFI_GUID &Guid, UINT64 Length, EFI_DEVICE_PATH_PROTOCOL **Node) {
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_VENDOR_DP, Length, Node);
  if (EFI_ERROR(Status)) return Status;
  // The GUID goes right behind the 4-byte header and fills bytes 4 to 19, so Length must be at
  // least 20.
  CopyMemory(NodeBytes(*Node) + 4, &Guid, sizeof(Guid));
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS ParseVenMsgNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseVendorNode(Text, MESSAGING_DEVICE_PATH, MSG_VENDOR_DP, Node);
}

// The terminal and debug port nodes take no parameters; their text is ignored.
EFI_STATUS ParseVenPcAnsiNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return CreateVendorGuidNode(PcAnsiGuid, VendorGuidNodeLength, Node);
}

EFI_STATUS ParseVenVt100Node(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return CreateVendorGuidNode(Vt100Guid, VendorGuidNodeLength, Node);
}

EFI_STATUS ParseVenVt100PlusNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return CreateVendorGuidNode(Vt100PlusGuid, VendorGuidNodeLength, Node);
}

EFI_STATUS ParseVenUtf8Node(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return CreateVendorGuidNode(Utf8Guid, VendorGuidNodeLength, Node);
}

EFI_STATUS ParseDebugPortNode(CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return CreateVendorGuidNode(DebugPortGuid, VendorGuidNodeLength, Node);
}

EFI_STATUS ParseUartFlowCtrlNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *FlowControl = NextParameter(&Text);
  EFI_STATUS Status = CreateVendorGuidNode(UartFlowControlGuid, FlowControlNodeLength, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint32(*Node, 20, FlowControlMap(FlowControl));
  return EFI_SUCCESS;
}

EFI_STATUS ParseUartNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  // Each call moves Text past one parameter, so these four lines must keep the order of the text.
  CHAR16 *Baud = NextParameter(&Text);
  CHAR16 *DataBits = NextParameter(&Text);
  CHAR16 *ParityText = NextParameter(&Text);
  CHAR16 *StopBits = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MESSAGING_DEVICE_PATH, MSG_UART_DP, UartNodeLength, Node);
  if (EFI_ERROR(Status)) return Status;
  // Offset 4 holds four reserved bytes, left zero.
  WriteUint64(*Node, 8, BaudRate(Baud));
  // The one-byte writes keep the low byte, so a value of 256 is stored as 0.
  WriteUint8(*Node, 16, WordOrNumber(DataBitsWords, DataBits));
  WriteUint8(*Node, 17, Parity(ParityText));
  WriteUint8(*Node, 18, WordOrNumber(StopBitsWords, StopBits));
  return EFI_SUCCESS;
}

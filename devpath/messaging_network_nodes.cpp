// SPDX-License-Identifier: BSD-2-Clause
// The rules of the Messaging (type 3) network nodes that their layouts cannot
// state: the iSCSI login options and the DNS node's list of addresses.
#include "devpath/node_parsing.h"
#include "support/pool.h"
#include "support/text_readers.h"

namespace {

constexpr UINT64 DnsEntrySize = 16;

// The parameter texts are whole node texts, not bounded by the readers' limit.
constexpr UINT64 WholeText = ~0ULL;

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

}  // namespace

UINT16 IscsiLoginOptions(const CHAR16 *HeaderDigestText, const CHAR16 *DataDigestText,
                         const CHAR16 *AuthenticationText) {
  const CHAR16 *Texts[IscsiLoginWordCount] = {HeaderDigestText, DataDigestText, AuthenticationText};
  UINT64 Options = 0;
  for (UINTN Index = 0; Index < IscsiLoginWordCount; ++Index) {
    Options |= WordValue(IscsiLoginWords[Index], Texts[Index]);
  }
  return static_cast<UINT16>(Options);
}

EFI_STATUS BuildDnsNode(const PackedRow &Row, CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  *Node = nullptr;
  UINT64 Count = 0;
  EFI_STATUS Status = CountParameters(Text, &Count);
  if (EFI_ERROR(Status) || Count == 0) return Status;
  Status = CreateDeviceNode(Row.Type, Row.SubType, Row.Length + DnsEntrySize * Count, Node);
  if (EFI_ERROR(Status)) return Status;
  // One family for all entries, decided on the whole text before it is cut;
  // its flag is the byte after the header, and the entries follow the fixed part.
  BOOLEAN IsIpv6 = HoldsIpv6Addresses(Text);
  WriteUint8(*Node, sizeof(EFI_DEVICE_PATH_PROTOCOL), IsIpv6);
  UINT8 *Entry = NodeBytes(*Node) + Row.Length;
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

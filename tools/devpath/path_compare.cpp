// SPDX-License-Identifier: BSD-2-Clause
#include "tools/devpath/path_compare.h"

#include <algorithm>

#include "devpath/text_to_device_path.h"
#include "support/text_readers.h"
#include "tools/common/host_text.h"
#include "tools/devpath/device_path_to_text.h"
#include "tools/devpath/field_locator.h"
#include "tools/devpath/text_helpers.h"

namespace {

// Reads a text dump into bytes and walks two device paths side by side to their first difference.
// ComparePaths checks that the compared bytes are whole nodes, then steps both paths together
// while their nodes are equal. Nodes that differ in type or subtype are described in full; nodes
// of one kind go to FieldDifference, which narrows the difference to a field, the length or one
// byte. The converted path is walked unchecked, so it must already be whole and not empty.
const EFI_DEVICE_PATH_PROTOCOL *AsNode(const UINT8 *Bytes) {
  return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Bytes);
}

bool IsEndInstance(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  return Node->Type == END_DEVICE_PATH_TYPE && Node->SubType == END_INSTANCE_DEVICE_PATH_SUBTYPE;
}

std::string Described(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  if (IsEndEntire(Node)) return "the end of the path";
  if (IsEndInstance(Node)) return "the end of an instance";
  return NodeText(Node);
}

// The field of two nodes of one type and subtype where their bytes first differ.
std::string FieldDifference(const EFI_DEVICE_PATH_PROTOCOL *Converted, const EFI_DEVICE_PATH_PROTOCOL *Compared) {
  const UINT8 *Ours = reinterpret_cast<const UINT8 *>(Converted);
  const UINT8 *Theirs = reinterpret_cast<const UINT8 *>(Compared);
  size_t Shorter = std::min(NodeLength(Converted), NodeLength(Compared));
  // Bytes 2 and 3 hold the node's length, so nodes of unequal length give an Offset below 4, and
  // an Offset of 4 or more means equal lengths.
  size_t Offset = static_cast<size_t>(std::mismatch(Ours, Ours + Shorter, Theirs).first - Ours);
  NodeView View;
  bool Known = FindView(Converted, &View);
  std::string Name = "(" + (Known ? View.Name : std::string("Unknown")) + ") ";
  if (Offset >= 4 && Known) {
    std::vector<FieldSpan> OurFields = LocateFields(View.Layout, Ours, NodeLength(Converted));
    std::vector<FieldSpan> TheirFields = LocateFields(View.Layout, Theirs, NodeLength(Compared));
    for (size_t Index = 0; Index < OurFields.size(); ++Index) {
      const FieldSpan &Span = OurFields[Index];
      // In a Pci node Function is byte 4 and Device byte 5, so Offset 5 passes over Function and
      // names Device.
      if (Span.Missing || Offset < Span.Offset || Offset >= Span.Offset + Span.Size) continue;
      return Name + "field " + std::string(Span.Field->Name) + ": the text gives " + FieldValue(Span, Ours) +
             ", the bytes " + FieldValue(TheirFields[Index], Theirs);
    }
  }
  if (NodeLength(Converted) != NodeLength(Compared)) {
    return Name + "length: the text gives " + std::to_string(NodeLength(Converted)) + " bytes, the bytes " +
           std::to_string(NodeLength(Compared));
  }
  // Left for a node without a known layout, or a byte that no located field covers.
  return Name + "byte " + std::to_string(Offset) + ": the text gives " + HexBytes(Ours + Offset, 1) + ", the bytes " +
         HexBytes(Theirs + Offset, 1);
}

}  // namespace

bool ReadByteDump(const std::u16string &Text, std::vector<UINT8> *Bytes) {
  Bytes->clear();
  std::u16string Digits;
  // The extra round past the end sees a blank, which flushes the last run of digits.
  for (size_t Index = 0; Index <= Text.size(); ++Index) {
    char16_t Character = Index < Text.size() ? Text[Index] : u' ';
    if (IsHexDigit(Character)) {
      Digits += Character;
      continue;
    }
    if (Character != u' ' && Character != u'\t' && Character != u'/') return false;
    // A separator may not split a pair: "7F FF04" gives three bytes, "7 F" is refused.
    if (Digits.size() % 2 != 0) return false;
    for (size_t Digit = 0; Digit < Digits.size(); Digit += 2) {
      Bytes->push_back(static_cast<UINT8>(HexDigitValue(Digits[Digit]) << 4 | HexDigitValue(Digits[Digit + 1])));
    }
    Digits.clear();
  }
  return !Bytes->empty();
}

std::string ComparePaths(const std::vector<UINT8> &Converted, const std::vector<UINT8> &Compared) {
  if (!IsWholePath(Compared)) {
    return "the compared bytes are no device path: whole nodes closed by 7F FF 04 00";
  }
  const EFI_DEVICE_PATH_PROTOCOL *Ours = AsNode(Converted.data());
  const EFI_DEVICE_PATH_PROTOCOL *Theirs = AsNode(Compared.data());
  for (size_t Number = 1;; Ours = NextNode(Ours), Theirs = NextNode(Theirs)) {
    const UINT8 *OurBytes = reinterpret_cast<const UINT8 *>(Ours);
    bool Same = NodeLength(Ours) == NodeLength(Theirs) &&
                std::equal(OurBytes, OurBytes + NodeLength(Ours), reinterpret_cast<const UINT8 *>(Theirs));
    std::string Name = "node " + std::to_string(Number);
    if (!Same && (Ours->Type != Theirs->Type || Ours->SubType != Theirs->SubType)) {
      return Name + ": the text gives " + Described(Ours) + ", the bytes " + Described(Theirs);
    }
    if (!Same) return Name + " " + FieldDifference(Ours, Theirs) + "; the bytes hold " + NodeText(Theirs);
    if (IsEndEntire(Ours)) return {};
    // The end of an instance takes no number, so in "A,B" the node B is node 2 although it is the
    // third in the bytes.
    if (!IsEndInstance(Ours)) ++Number;
  }
}

// SPDX-License-Identifier: BSD-2-Clause
// Binary device paths to text, the reverse of the core's converter
// (devpath/text_to_device_path.h): the standard text of binary nodes, printed
// from the node table's field layouts; each parameter's text as a node's
// bytes give it, and the text of a whole node or path that converts back to
// the same bytes.
#pragma once

#include <string>
#include <vector>

#include "devpath/node_keyword_table.h"
#include "platform/uefi_protocols.h"

// How a parameter's text stands for its value.
enum class ParameterForm : UINT8 {
  Number,          // decimal, or hexadecimal after 0x
  HexNumber,       // hexadecimal, with or without 0x
  Word,            // one of Words, else a number (a fixed value when Words->OtherIsFixed)
  EisaId,          // three letters and a hexadecimal product number, as PNP0A03
  OptionalEisaId,  // as EisaId; empty or beginning with '0' for none
  Guid,
  Ipv4,
  Ipv6,
  HexBytes,        // hexadecimal digit pairs, first byte first
  Characters,      // the characters themselves
  Eui64,           // eight '-'-separated hexadecimal bytes
  Unread,          // the node's other fields make the converter pass it over
};

// One parameter of a keyword's text, as a node's bytes give it.
struct ParameterText {
  size_t Position;         // from 1
  std::string Name;        // its field's, and for a field of several parameters which one
  const NodeField *Field;  // the field it is read into
  ParameterForm Form;
  const WordTable *Words;  // a Word's words
  UINT64 Value;            // what a number written for it stands for (Number, HexNumber, Word, EISA ids)
  UINT64 WordValue;        // the value of the word written for a Word
  UINT64 Limit;            // the largest Value that its field holds
  std::string Text;        // the standard text, UTF-8
};

// The layout of Row's keyword text: the row's own, or the type, subtype and
// data of a generic row.
NodeLayout RowLayout(const NodeKeyword &Row);

// The parameters of Row's keyword text for Node, by position; of two fields
// that read one parameter the later stands for it. False when Node is too
// short for the row's fields or holds a value that no text of the row gives.
bool WriteParameters(const NodeKeyword &Row, const EFI_DEVICE_PATH_PROTOCOL *Node,
                     std::vector<ParameterText> *Parameters);

// The standard text of a node: its keyword (the one that fixes the most of
// it, as PciRoot rather than Acpi) with its parameters, its file name, or the
// generic text (HardwarePath(...), Path(...)); always one that converts back
// to the node's bytes. Needs a bound pool.
std::string NodeText(const EFI_DEVICE_PATH_PROTOCOL *Node);

// The standard text of a valid path: its nodes joined by '/', its instances
// by ','. Needs a bound pool.
std::string PathText(const EFI_DEVICE_PATH_PROTOCOL *Path);

// The texts of numbers: decimal, and hexadecimal after 0x.
std::string DecimalText(UINT64 Value);
std::string HexText(UINT64 Value);

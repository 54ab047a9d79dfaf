// SPDX-License-Identifier: BSD-2-Clause
// The forms in which other tools print device path nodes: those read as the
// standard text they mean (efibootmgr's File(\path), FvVol(GUID)), and the
// older efibootmgr forms, which are only named with the standard text to
// write instead.
#pragma once

#include <string>
#include <vector>

// A node text in a tool's form, read as the standard text it means.
struct ToolForm {
  std::u16string Standard;  // the node's standard text
  std::u16string Rest;      // text after the form's ')', which is dropped
  std::string Note;         // what was read, naming the form
};

// TRUE when Text is File(...) or FvVol(...).
bool ReadToolForm(const std::u16string &Text, ToolForm *Form);

// A node text of a path and whether an instance ends after it.
struct NodeSpan {
  std::u16string Text;
  bool EndsInstance;
};

// An older efibootmgr form found in a path's nodes.
struct OlderForm {
  std::string Forms;        // the forms found, as "ACPI(...), PCI(...) and nodes glued without '/'"
  std::u16string Standard;  // the standard text the path means; empty when it cannot be told
};

// TRUE when a node of Nodes is written in an older efibootmgr form: nodes
// glued without '/', ACPI(HID,UID) and PCI(device,function) with hexadecimal
// numbers, HD(partition,start,size,GUID) with hexadecimal numbers without 0x,
// raw node bytes in hexadecimal. Needs a bound pool.
bool FindOlderForm(const std::vector<NodeSpan> &Nodes, OlderForm *Form);

// Why a node text in a form that firmware shows, not a device path text,
// cannot be converted, and what to write instead: the EFI 1.x display form
// of a hard drive node, HD(PartN,SigXXXXXXXX) or HD(PartN,SigGUID), which
// leaves out the partition's start and size; and, when First, a shell
// mapping name in front of a path (fs0:\EFI\BOOT\BOOTX64.EFI), which stands
// for a volume. Empty for any other text.
std::string NameDisplayForm(const std::u16string &Text, bool First);

// The index of the ')' that closes the '(' at Open, or npos.
size_t ClosingParenthesis(const std::u16string &Text, size_t Open);

// SPDX-License-Identifier: BSD-2-Clause
// The check of a converted node against its text: each parameter's standard
// text, printed from the node's bytes, is compared with what was written,
// after normalising letter case, 0x and leading zeros where they mean
// nothing. The converter never reports what it reads as 0, cuts short or
// passes over; this names it.
#pragma once

#include <string>
#include <vector>

#include "platform/uefi_protocols.h"

// Every difference between a node text and Node, the node that the converter
// made of it: 'field Device: "1F" became 1 (letters in a decimal number;
// hexadecimal takes 0x)', a parameter that is not read, text dropped after
// ')'. Empty for a text without a keyword.
std::vector<std::string> CheckNodeText(const std::u16string &Text, const EFI_DEVICE_PATH_PROTOCOL *Node);

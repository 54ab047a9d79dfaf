// SPDX-License-Identifier: BSD-2-Clause
// The comparison of a converted path with a byte dump of the path meant, such
// as the "dp:" line that newer efibootmgr versions print.
#pragma once

#include <string>
#include <vector>

#include "platform/uefi_types.h"

// The bytes of a dump: hexadecimal digit pairs, alone or run together,
// separated by blanks; a '/' between nodes is passed over. False for any
// other text or no bytes.
bool ReadByteDump(const std::u16string &Text, std::vector<UINT8> *Bytes);

// The first difference between a converted path and the compared bytes,
// naming the node by its number and the field ("node 2 (Pci) field Device:
// the text gives 0x1F, the bytes 0x02"); empty when they are the same. Needs
// a bound pool.
std::string ComparePaths(const std::vector<UINT8> &Converted, const std::vector<UINT8> &Compared);

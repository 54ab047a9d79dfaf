// SPDX-License-Identifier: BSD-2-Clause
// Converts a text device path as the driver does, and again node by node
// along the converter's own splitting rules, so that every node the driver
// would lose, take as a file name or convert otherwise than written can be
// named. Nodes in the forms that other tools print are read as they mean.
#pragma once

#include <string>
#include <vector>

#include "platform/uefi_types.h"

struct PathDiagnosis {
  std::vector<UINT8> Path;            // End Entire node included; empty when it does not convert
  std::vector<std::string> Errors;    // nodes lost or refused, an empty result, an older efibootmgr form
  std::vector<std::string> Warnings;  // what converts otherwise than written
  std::vector<std::string> Notes;     // the forms of other tools, read as they mean
};

// Needs a bound pool (a HostBinding alive). Messages name the node by its
// number from 1 and its text, and characters by their column from 1.
PathDiagnosis DiagnoseText(const std::u16string &Text);

// Converts a text device path as the driver does, and again node by node
// along the converter's own splitting rules, so that every node the driver
// would lose or take as a file name can be named.
#pragma once

#include <string>
#include <vector>

#include "platform/uefi_types.h"

struct PathDiagnosis {
  EFI_STATUS Status;                  // of ConvertTextToDevicePath
  std::vector<UINT8> Path;            // its path, End Entire node included; empty on failure
  std::vector<std::string> Errors;    // nodes lost or refused, an empty result
  std::vector<std::string> Warnings;  // keyword-like texts that became File Path nodes
};

// Needs a bound pool (a HostBinding alive). Messages name the node by
// its number from 1 and its text.
PathDiagnosis DiagnoseText(const std::u16string &Text);

// The keywords that a misspelt one most likely meant, quoted ("Ata" or
// "Sata"): the same letters in another case, else the nearest within two
// edits (one for keywords of up to three letters); empty when none is near.
std::string NearestKeyword(const std::u16string &Word);

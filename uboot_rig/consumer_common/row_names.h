// SPDX-License-Identifier: BSD-2-Clause
// The names of the consumers' table rows in the texts the consumers are handed
// (the scenario file, the power-cut plan): the blanks around them, and the
// row each names.
#pragma once

#include "platform/uefi_types.h"

// What separates and surrounds the names in those texts.
inline bool IsBlank(CHAR8 Character) {
  return Character == ' ' || Character == '\t' || Character == '\r' || Character == '\n';
}

// True when RowName, NUL-terminated, is exactly the Length characters at Name.
constexpr bool RowNameIs(const CHAR8 *RowName, const CHAR8 *Name, UINTN Length) {
  for (UINTN Index = 0; Index < Length; ++Index) {
    if (RowName[Index] == 0 || RowName[Index] != Name[Index]) return false;
  }
  return RowName[Length] == 0;
}

// True when the NUL-terminated names RowName and Name are the same.
constexpr bool SameRowName(const CHAR8 *RowName, const CHAR8 *Name) {
  UINTN Length = 0;
  while (Name[Length] != 0) ++Length;
  return RowNameIs(RowName, Name, Length);
}

// Looking rows of the consumers' tables up by name.
#pragma once

#include "platform/uefi_types.h"

// True when RowName, NUL-terminated, is exactly the Length characters at Name.
inline bool RowNameIs(const CHAR8 *RowName, const CHAR8 *Name, UINTN Length) {
  for (UINTN Index = 0; Index < Length; ++Index) {
    if (RowName[Index] == 0 || RowName[Index] != Name[Index]) return false;
  }
  return RowName[Length] == 0;
}

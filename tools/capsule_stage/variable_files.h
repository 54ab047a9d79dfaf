// SPDX-License-Identifier: BSD-2-Clause
// UEFI variables as efivarfs gives them to a running Linux: the variable
// NAME of vendor GUID is the file NAME-GUID in the efivars folder, holding
// its attributes (4 bytes, little endian) and then its data. A write stores
// the whole variable, so it is made in one write; deleting is unlinking.
// The kernel marks the files of existing variables immutable, and that flag
// must be cleared first; a folder whose file system keeps no such flag (a
// stand-in for efivarfs) has nothing to clear.
#pragma once

#include <string>
#include <vector>

#include "tools/capsule_stage/file_io.h"

// The file of a variable under CapsuleVariableGuid.
std::string VariableFileName(const char *Name);

struct StoredVariable {
  bool Exists;
  size_t FileSize;  // attributes and data
  UINT32 Attributes;
  std::vector<UINT8> Data;  // empty when the file holds no more than the attributes
};

// A missing variable is not a failure: Exists is then false.
std::string ReadVariable(SystemCalls &Os, const Folder &Efivars, const std::string &FileName, StoredVariable *Variable);

// Stores the variable with the hand-off attributes, replacing what it held.
std::string WriteVariable(SystemCalls &Os, const Folder &Efivars, const std::string &FileName,
                          const std::vector<UINT8> &Data);

// Deletes the variable; one that does not exist is already deleted.
std::string DeleteVariable(SystemCalls &Os, const Folder &Efivars, const std::string &FileName);

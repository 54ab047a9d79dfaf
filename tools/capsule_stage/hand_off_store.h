// SPDX-License-Identifier: BSD-2-Clause
// Where the hand-off variables are read and written: efivarfs, as on any
// firmware with a runtime SetVariable; or, where efivarfs is mounted
// read-only because the firmware has none (U-Boot), U-Boot's own variable
// file on the ESP, which it loads at its next start. Variables are named by
// their efivarfs file names ("CapsuleUpdateDataHDD-GUID") in both.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/capsule_stage/check_line.h"
#include "tools/capsule_stage/variable_files.h"

class HandOffStore {
 public:
  virtual ~HandOffStore() = default;

  // The variable as messages name it.
  virtual std::string PathOf(const std::string &FileName) const = 0;
  // A missing variable is not a failure: Exists is then false.
  virtual std::string Read(const std::string &FileName, StoredVariable *Variable) = 0;
  // Stores the variable with the hand-off attributes, or deletes it; a
  // variable that is not there is already deleted.
  virtual std::string Write(const std::string &FileName, const std::vector<UINT8> &Data) = 0;
  virtual std::string Delete(const std::string &FileName) = 0;
  // The line of check that says where a staging writes, and whether it can.
  virtual CheckLine Describe(SystemCalls &Os) const = 0;
  // True when a change takes effect only at the next boot.
  virtual bool AtNextBoot() const = 0;
};

// efivarfs when it takes writes; U-Boot's variable file when efivarfs is
// read-only and the ESP holds one (a file that does not read exactly as
// U-Boot writes it is refused, with why); else efivarfs, which then refuses
// the writes. Empty, or why no store can be used.
std::string OpenHandOffStore(SystemCalls &Os, const Folder &Esp, const Folder &Efivars,
                             std::unique_ptr<HandOffStore> *Store);

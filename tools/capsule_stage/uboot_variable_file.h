// SPDX-License-Identifier: BSD-2-Clause
// U-Boot's variable file on the ESP, \ubootefi.var, read and replaced over
// SystemCalls. Under U-Boot efivarfs is read-only, since U-Boot offers no
// SetVariable at runtime; U-Boot loads this file at its next start instead,
// so a change made here takes effect at the next boot. A file U-Boot cannot
// load loses every variable it holds, boot options included, so the file is
// only changed when it reads exactly as UbootVariableStore describes, and
// only ever replaced whole by a new file that is complete and flushed.
#pragma once

#include <string>

#include "tools/capsule_stage/file_io.h"
#include "tools/common/uboot_variable_store.h"

extern const std::string UbootVariableFileName;       // "ubootefi.var", in the ESP's root
extern const std::string UbootVariableTemporaryName;  // "ubootefi.tmp", beside it until the rename

// Reads the file. *Present is false, and nothing fails, when there is none;
// a file that is there but is not a sound store fails with what is wrong.
std::string ReadUbootVariableFile(SystemCalls &Os, const Folder &Esp, bool *Present, UbootVariableStore *Store);

// Writes Store's bytes to a new file beside the variable file (created
// afresh: a leftover of that name is never written over) and flushes it,
// renames it over the variable file, flushes the renamed file again (on FAT
// the rename leaves the new name's entry empty on the disk until the file
// itself is flushed) and then the folder. *Renamed tells whether the rename
// happened: before it, a failure removes the new file and leaves the old one
// as it was; after it the new file is in place, though a failing flush may
// leave it unsettled on the disk.
std::string ReplaceUbootVariableFile(SystemCalls &Os, const Folder &Esp, const UbootVariableStore &Store,
                                     bool *Renamed);

// SPDX-License-Identifier: BSD-2-Clause
// Whether CapsuleFileStore.efi started in this boot, from the volatile
// variable it sets once its protocol is installed: CapsuleFileStoreRevision
// under CapsuleVariableGuid, attributes 6 (boot-service and runtime access),
// holding the protocol's revision as a little-endian UINT32. Without the
// driver, a staging would wait in vain for the next boot to hand it over.
//
// Use: one of `check`'s lines, and `stage`'s checks before it writes.
#pragma once

#include "tools/capsule_stage/check_line.h"
#include "tools/capsule_stage/file_io.h"

// The file of the variable in efivarfs.
extern const std::string RevisionFileName;

// Passes for the revision this tool writes for; fails, with the reason, for
// a missing variable, another revision, other attributes or another size.
CheckLine CheckDriverPresence(SystemCalls &Os, const Folder &Efivars);

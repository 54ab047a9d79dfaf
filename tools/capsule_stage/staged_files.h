// SPDX-License-Identifier: BSD-2-Clause
// The files a staging writes in the ESP's root, which are the only files
// capsule-stage ever deletes: "BIOS_hhmmss.cap", named as the driver names
// its file, and "BIOS_hhmmss.tmp" while the image is written (and, where the
// record goes into U-Boot's variable file, "ubootefi.tmp" while that is). Whatever else
// a record names is never deleted, and neither is anything that is not a
// regular file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/capsule_stage/file_io.h"

// "BIOS_hhmmss.cap" for the local time now.
std::string CapsuleFileNameNow(SystemCalls &Os);
// "BIOS_hhmmss.tmp" for "BIOS_hhmmss.cap".
std::string TemporaryNameOf(const std::string &CapsuleFileName);

// Whether Name has the capsule file's form, "BIOS_hhmmss.cap".
bool IsStagedFileName(const std::string &Name);

// Whether Name is in the ESP's root a regular file of the capsule file's
// form (Temporary: of the temporary file's), not followed through a link;
// *Found gets its status. A failing look-up goes to *Failure.
bool IsStagedFile(SystemCalls &Os, const Folder &Esp, const std::string &Name, bool Temporary, struct stat *Found,
                  std::string *Failure);

// On FAT two names may differ in case only and be one file.
bool SameFile(const struct stat &A, const struct stat &B);

// A file of an earlier run that nothing names: a temporary file left by an
// interrupted run, or a capsule file that no record names.
struct Leftover {
  std::string Name;
  uint64_t Allocated;  // the bytes removing it frees
  bool Temporary;
};

// Lists the leftovers in the ESP's root. Named is the file the record
// names, which is no leftover; empty when it names none.
std::string FindLeftovers(SystemCalls &Os, const Folder &Esp, const std::string &Named,
                          std::vector<Leftover> *Leftovers);

// Removes them, saying so for each on Out. One that cannot be removed is
// said on Err, and the rest are still removed.
void RemoveLeftovers(SystemCalls &Os, const Folder &Esp, const std::vector<Leftover> &Leftovers, std::ostream &Out,
                     std::ostream &Err);

// "removed leftover PATH (why)", or with Verb "would remove".
std::string DescribeLeftover(const Folder &Esp, const Leftover &File, const std::string &Verb);

// SPDX-License-Identifier: BSD-2-Clause
// The checks before a staging, which `check` prints and `stage` runs before
// it writes anything: each capsule's layout as the firmware will read it, its
// images' signatures (with --certificate) and its targets in the firmware's
// resource table; then the machine: room on the ESP, efivarfs mounted
// writable, and the driver present in this boot.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/capsule_stage/check_line.h"
#include "tools/capsule_stage/fmp_capsule.h"
#include "tools/capsule_stage/resource_table.h"
#include "tools/capsule_stage/staged_files.h"

class HandOffStore;
struct PendingStaging;

struct CheckOptions {
  std::string Certificate;  // PEM or DER; empty: the signatures are not verified
  std::string Sysfs;        // where sysfs is mounted
};

struct Preflight {
  std::vector<CapsuleLayout> Layouts;  // one per capsule, in order
  ResourceTable Table;
  std::vector<CheckLine> Lines;
};

// The capsules' lines: their layouts, signatures and targets.
void CheckCapsules(SystemCalls &Os, const std::vector<std::string> &Paths, const CheckOptions &Options,
                   Preflight *Checks);

// The machine's lines for a staging of ImageSize bytes, with the leftovers
// that go first and the staging it replaces: the room on the ESP, where the
// hand-off variables go and whether they can, and the driver.
void CheckMachine(SystemCalls &Os, const Folder &Esp, const Folder &Efivars, const HandOffStore &Variables,
                  uint64_t ImageSize, const std::vector<Leftover> &Leftovers, const PendingStaging &Previous,
                  Preflight *Checks);

// What the lines mean for a staging: a failure that --force goes past, when
// Force is given, is said on Err as a warning; the refusal, when a failure
// stops the staging, is returned after each such line is said. Warnings stop
// nothing and are left to check to show.
std::string JudgeChecks(const std::vector<CheckLine> &Lines, bool Force, std::ostream &Err);

// "SUBJECT: REASON".
std::string LineText(const CheckLine &Line);

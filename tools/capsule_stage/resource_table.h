// SPDX-License-Identifier: BSD-2-Clause
// The firmware's resource table (ESRT) as Linux shows it: one folder
// SYSFS/firmware/efi/esrt/entries/entryN per device the firmware can update,
// holding fw_class (the GUID that capsules for it target), fw_type,
// fw_version, lowest_supported_fw_version, capsule_flags, last_attempt_version
// and last_attempt_status as text.
//
// Use: ReadResourceTable once per run (--sysfs gives SYSFS, /sys by
// default); CheckTargets gives `check` one line per target of a capsule;
// FindResource gives `status` an entry's last attempt, and staging_state
// keeps what it was at the staging.
#pragma once

#include <string>
#include <vector>

#include "tools/capsule_stage/check_line.h"
#include "tools/capsule_stage/fmp_capsule.h"

struct ResourceEntry {
  std::string Name;  // "entry0"
  EFI_GUID FwClass;
  UINT32 FwType;
  UINT32 FwVersion;
  UINT32 LowestSupportedFwVersion;
  UINT32 CapsuleFlags;
  UINT32 LastAttemptVersion;
  UINT32 LastAttemptStatus;
};

struct ResourceTable {
  std::string Folder;  // SYSFS/firmware/efi/esrt
  bool Present = false;  // the firmware gave the table
  std::vector<ResourceEntry> Entries;
};

// Reads every entry; a missing table is no failure (Present is then false).
// Empty, or the file that cannot be read or does not hold its kind of value.
std::string ReadResourceTable(SystemCalls &Os, const std::string &Sysfs, ResourceTable *Table);

// The entry whose fw_class is Target; null when there is none.
const ResourceEntry *FindResource(const ResourceTable &Table, const EFI_GUID &Target);

// For a sound layout, one line per target: each payload image's type, or the
// GUID of a capsule that is not a firmware-management one. Each passes naming
// its entry, or fails when no entry has it; without a table there is one
// warning instead. An unsound layout has no lines here.
std::vector<CheckLine> CheckTargets(const ResourceTable &Table, const CapsuleLayout &Layout);

// "entry0: system firmware, version 5, lowest supported 1; last attempt
// version 4, LAST_ATTEMPT_STATUS_SUCCESS".
std::string DescribeResource(const ResourceEntry &Entry);

// LAST_ATTEMPT_STATUS_SUCCESS and the other names of last_attempt_status;
// "vendor status 0x1001" in the vendors' range, else the number in hexadecimal.
std::string LastAttemptStatusName(UINT32 Status);
constexpr UINT32 LastAttemptStatusSuccess = 0;

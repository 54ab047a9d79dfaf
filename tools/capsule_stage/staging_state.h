// SPDX-License-Identifier: BSD-2-Clause
// What capsule-stage staged and when, kept in a small text file so that
// `status` can tell after the reboot what became of it: each capsule's path,
// GUID and size and its payload images' targets, and what the firmware had
// reported before the staging (the resource table's last attempt for each
// target, and every result variable there was), so that no earlier result is
// ever taken for this staging's. The file is written whole to a temporary
// file, flushed and renamed over the old one; a file that does not read back
// whole and well formed is reported as corrupt and never trusted.
//
// Use: `stage`, once its record is committed, DescribeStaging then
// WriteStagingState (--state names another file than DefaultStateFile);
// `status`, ReadStagingState then JudgeStaging (staging_outcome.h); `cancel`,
// DeleteStagingState.
#pragma once

#include <string>
#include <vector>

#include "tools/capsule_stage/capsule_results.h"
#include "tools/capsule_stage/fmp_capsule.h"
#include "tools/capsule_stage/resource_table.h"

inline const std::string DefaultStateFile = "/var/lib/capsule-stage/staging";

struct StagedImage {
  EFI_GUID ImageTypeId;
  UINT8 ImageIndex;
  UINT64 HardwareInstance;
};

struct StagedCapsule {
  std::string Path;  // as it was given
  EFI_GUID CapsuleGuid;
  UINT64 Size;
  std::vector<StagedImage> Images;  // a firmware-management capsule's payload images; none for another capsule
};

// A target's resource table entry as it was at the staging.
struct TargetBefore {
  EFI_GUID FwClass;
  UINT32 LastAttemptVersion;
  UINT32 LastAttemptStatus;
};

// A result variable as it was at the staging.
struct ResultBefore {
  UINT16 Index;
  std::vector<UINT8> Header;
};

struct StagingState {
  INT64 StagedAt;        // seconds since 1970-01-01 00:00 UTC
  std::string FileName;  // the capsule file as the record names it, "\BIOS_hhmmss.cap"
  std::vector<StagedCapsule> Capsules;
  std::vector<TargetBefore> Targets;  // those of the capsules' targets that had an entry
  std::vector<ResultBefore> Results;
};

// The state of a staging of sound Layouts made at StagedAt into FileName,
// with the table and the results read just before it.
StagingState DescribeStaging(INT64 StagedAt, const std::string &FileName, const std::vector<CapsuleLayout> &Layouts,
                             const ResourceTable &Table, const CapsuleResults &Results);

// Replaces the file at Path, whose folder must exist. Empty, or the step that
// failed; a failure leaves the file as it was.
std::string WriteStagingState(SystemCalls &Os, const std::string &Path, const StagingState &State);

// *Exists is false, and nothing failed, when there is no file. Empty, or why
// the file cannot be read or what is wrong in it.
std::string ReadStagingState(SystemCalls &Os, const std::string &Path, StagingState *State, bool *Exists);

// A file that does not exist is already deleted.
std::string DeleteStagingState(SystemCalls &Os, const std::string &Path);

// SPDX-License-Identifier: BSD-2-Clause
// What became of a staging after the reboot: each staged capsule "applied",
// "failed: STATUS" or "not processed", from the result variables the
// firmware left and, for targets without a result, the resource table's last
// attempt. A result is taken for the staging's only when the staging did not
// see it already and it was not processed before the staging; a last attempt
// only when it differs from the one the staging saw.
//
// Use: in `status`, JudgeStaging on the state file (staging_state.h), the
// result variables (capsule_results.h) and the table (resource_table.h), all
// read after the reboot; one line per capsule with OutcomeText, and the
// targets' evidence for --json.
#pragma once

#include <string>
#include <vector>

#include "tools/capsule_stage/staging_state.h"

enum class Outcome { Applied, Failed, NotProcessed };

// What is known of one target: a payload image of a firmware-management
// capsule, or another capsule as a whole.
struct TargetOutcome {
  EFI_GUID Target;   // the image type, or the capsule's GUID
  UINT8 ImageIndex;  // 0 for a capsule as a whole
  Outcome Result;
  std::string Status;  // what failed: an EFI_STATUS name or a last attempt status name
  std::string Source;  // where the outcome was read: "Capsule0003, processed 2024-05-06 23:05:09"; empty when none
  bool TimeKnown;      // Processed holds when the firmware processed it
  EFI_TIME Processed;
};

struct CapsuleOutcome {
  StagedCapsule Capsule;
  Outcome Result;  // applied when all its targets are, failed when one failed or some are not processed
  std::string Status;
  std::vector<TargetOutcome> Targets;
};

std::vector<CapsuleOutcome> JudgeStaging(const StagingState &State, const CapsuleResults &Results,
                                         const ResourceTable &Table);

// "applied", "failed: STATUS" or "not processed".
std::string OutcomeText(Outcome Result, const std::string &Status);

// Whether the result can be the staging's: the staging did not see it, and
// it may have been processed after the staging. The firmware's clock may keep
// the local time of any zone, up to a day either side of UTC, so a time rules
// a result out only when even its latest reading lies before the staging.
bool ResultMayFollowStaging(const CapsuleResult &Result, const StagingState &State);

// SPDX-License-Identifier: BSD-2-Clause
// What the host asks of one boot of the power-cut campaign, in one line
// "STORY PART [CALL [TICKS]]" that it hands over as a firmware configuration
// item (firmware_config.h).
//   PART  earlier    stage and commit the story's previous set, if an earlier
//                    boot stages it
//         at-risk    run the story's steps, numbered from 1 with the driver's
//                    start as call 1; without CALL all of them
//         retrieval  retrieve and tell what was handed out
//   CALL  stop the CPU once call CALL has returned, or with TICKS, when the
//         cut timer started at the call's start has counted TICKS
//         (cut_timer.h)
#pragma once

#include "uboot_rig/power_cut_consumer/cut_stories.h"

enum class BootPart : UINT8 { Earlier, AtRisk, Retrieval };

struct CutPlan {
  const CutStory *Story;
  BootPart Part;
  UINTN CutCall;    // 0: no cut
  UINT32 CutTicks;  // 0: after the call
};

// EFI_SUCCESS with Plan filled, or EFI_INVALID_PARAMETER for a line that is
// not of this form, names an unknown story or part, or a tick count that does
// not fit 32 bits.
EFI_STATUS ParseCutPlan(const CHAR8 *Text, UINTN Size, CutPlan &Plan);

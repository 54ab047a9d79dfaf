// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/power_cut_consumer/cut_stories.h"

#include "uboot_rig/consumer_common/row_names.h"

#pragma GCC poison std

// Compares the name with each row of CutStories; the result points into that constant table, never
// a copy.
const CutStory *FindCutStory(const CHAR8 *Name, UINTN Length) {
  for (const CutStory &Story : CutStories) {
    if (RowNameIs(Story.Name, Name, Length)) return &Story;
  }
  return nullptr;
}

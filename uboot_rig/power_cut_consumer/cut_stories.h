// SPDX-License-Identifier: BSD-2-Clause
// The stories of the power-cut campaign. Each story stages capsules in one
// boot at risk, whose power the host cuts; an earlier boot may have committed
// a set before it. The retrieval boot after the cut tells which set it was
// handed: the story's previous set, its new one, none, or other bytes.
#pragma once

#include "uboot_rig/consumer_common/capsule_set.h"
#include "uboot_rig/consumer_common/row_names.h"

struct CapsuleSet {
  const CHAR8 *Label;  // "previous" or "new", as the host reads it
  UINT64 Seed;
  CapsuleSizeList Capsules;  // Count 0: no such set
};

struct TimeOfDay {
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
};

enum class StoryCall : UINT8 { Enable, PrepareNew, FreeSpace, Save, Commit };
enum class StorySet : UINT8 { None, Previous, New };

// One driver call; a save names the set it saves, a commit the set it commits.
struct StoryStep {
  StoryCall Call;
  StorySet Set;
};

struct StepList {
  const StoryStep *Steps;
  UINTN Count;
};

template <UINTN N>
constexpr StepList StepsOf(const StoryStep (&Steps)[N]) {
  return {Steps, N};
}

struct CutStory {
  const CHAR8 *Name;
  CapsuleSet Previous;
  CapsuleSet New;
  bool PreviousFromEarlierBoot;  // else the boot at risk stages it first
  TimeOfDay EarlierTime;         // the clock of the earlier boot
  TimeOfDay Time;                // the clock of the boot at risk
  StepList AtRisk;
};

constexpr UINT32 PreviousSizes[] = {3000, 50000};
constexpr UINT32 OtherSizes[] = {70001};

constexpr CapsuleSet NoSet = {"none", 0, {nullptr, 0}};
constexpr CapsuleSet PreviousSet = {"previous", 21, SizeList(PreviousSizes)};
constexpr CapsuleSet NewOfOtherSizes = {"new", 22, SizeList(OtherSizes)};
constexpr CapsuleSet NewOfSameSizes = {"new", 23, SizeList(PreviousSizes)};

inline constexpr StoryStep StagePrevious[] = {{StoryCall::Enable, StorySet::None},
                                              {StoryCall::PrepareNew, StorySet::None},
                                              {StoryCall::FreeSpace, StorySet::None},
                                              {StoryCall::Save, StorySet::Previous},
                                              {StoryCall::Commit, StorySet::Previous}};
inline constexpr StoryStep StageNew[] = {{StoryCall::Enable, StorySet::None},
                                         {StoryCall::PrepareNew, StorySet::None},
                                         {StoryCall::FreeSpace, StorySet::None},
                                         {StoryCall::Save, StorySet::New},
                                         {StoryCall::Commit, StorySet::New}};
// The second staging keeps the volume and the file name of the first.
inline constexpr StoryStep StageTwice[] = {{StoryCall::Enable, StorySet::None},
                                           {StoryCall::PrepareNew, StorySet::None},
                                           {StoryCall::FreeSpace, StorySet::None},
                                           {StoryCall::Save, StorySet::Previous},
                                           {StoryCall::Commit, StorySet::Previous},
                                           {StoryCall::PrepareNew, StorySet::None},
                                           {StoryCall::Save, StorySet::New},
                                           {StoryCall::Commit, StorySet::New}};

constexpr TimeOfDay StagingTime = {23, 5, 10};
constexpr TimeOfDay LaterTime = {23, 6, 20};

inline constexpr CutStory CutStories[] = {
    {"first-staging", NoSet, NewOfOtherSizes, false, StagingTime, StagingTime, StepsOf(StageNew)},
    // The next day at the same clock: the same file name.
    {"next-day-same-name", PreviousSet, NewOfOtherSizes, true, StagingTime, StagingTime, StepsOf(StageNew)},
    {"next-day-same-name-same-sizes", PreviousSet, NewOfSameSizes, true, StagingTime, StagingTime,
     StepsOf(StageNew)},
    {"next-day-new-name", PreviousSet, NewOfOtherSizes, true, StagingTime, LaterTime, StepsOf(StageNew)},
    {"one-boot-twice", PreviousSet, NewOfOtherSizes, false, StagingTime, StagingTime, StepsOf(StageTwice)},
    {"one-boot-twice-same-sizes", PreviousSet, NewOfSameSizes, false, StagingTime, StagingTime,
     StepsOf(StageTwice)},
};

constexpr UINTN MaximumSetCapsules = 2;

constexpr bool StoriesFitTheConsumer() {
  for (const CutStory &Story : CutStories) {
    if (Story.Previous.Capsules.Count > MaximumSetCapsules || Story.New.Capsules.Count > MaximumSetCapsules) {
      return false;
    }
  }
  return true;
}
static_assert(StoriesFitTheConsumer(), "every set fits the consumer's capsule lists");

constexpr bool StoryNamesDiffer() {
  for (const CutStory &Story : CutStories) {
    for (const CutStory &Other : CutStories) {
      if (&Other != &Story && SameRowName(Story.Name, Other.Name)) return false;
    }
  }
  return true;
}
static_assert(StoryNamesDiffer(), "each story has a name of its own: the host keeps its disks and logs under it");

// The story whose name is the Length characters at Name, or null.
const CutStory *FindCutStory(const CHAR8 *Name, UINTN Length);

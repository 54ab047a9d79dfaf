// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/staging_outcome.h"

#include <algorithm>
#include <ctime>
#include <set>

#include "platform/uefi_services.h"
#include "tools/capsule_stage/update_formats.h"
#include "tools/common/host_text.h"

namespace {

constexpr INT64 Day = 24 * 60 * 60;

// The time as if it were UTC, in seconds since 1970.
INT64 SecondsAsUtc(const EFI_TIME &Time) {
  struct tm Fields {};
  Fields.tm_year = Time.Year - 1900;
  Fields.tm_mon = Time.Month - 1;
  Fields.tm_mday = Time.Day;
  Fields.tm_hour = Time.Hour;
  Fields.tm_min = Time.Minute;
  Fields.tm_sec = Time.Second;
  return static_cast<INT64>(timegm(&Fields));
}

// The results the staging may own, in the order the firmware wrote them:
// from the one after CapsuleLast round to CapsuleLast itself.
std::vector<const CapsuleResult *> FreshResults(const StagingState &State, const CapsuleResults &Results) {
  std::vector<const CapsuleResult *> Fresh;
  for (const CapsuleResult &Result : Results.Results) {
    if (ResultMayFollowStaging(Result, State)) Fresh.push_back(&Result);
  }
  if (Results.LastKnown && Results.MaxKnown) {
    UINT32 Count = UINT32{Results.Max} + 1;
    UINT32 First = (UINT32{Results.Last} + 1) % Count;
    std::stable_sort(Fresh.begin(), Fresh.end(), [&](const CapsuleResult *A, const CapsuleResult *B) {
      return (A->Index + Count - First) % Count < (B->Index + Count - First) % Count;
    });
  }
  return Fresh;
}

TargetOutcome FromResult(TargetOutcome Target, const CapsuleResult &Result) {
  Target.Result = Result.Status == EFI_SUCCESS ? Outcome::Applied : Outcome::Failed;
  Target.Status = Result.Status == EFI_SUCCESS ? "" : StatusName(Result.Status);
  Target.Source = Result.Name + (Result.TimeKnown ? ", processed " + TimeText(Result.Processed) : "");
  Target.TimeKnown = Result.TimeKnown;
  Target.Processed = Result.Processed;
  return Target;
}

// The last attempt, when it differs from the one the staging saw.
TargetOutcome FromResourceTable(TargetOutcome Target, const StagingState &State, const ResourceTable &Table) {
  const ResourceEntry *Entry = FindResource(Table, Target.Target);
  const TargetBefore *Before = nullptr;
  for (const TargetBefore &Noted : State.Targets) {
    if (SameGuid(Noted.FwClass, Target.Target)) Before = &Noted;
  }
  if (Entry == nullptr || Before == nullptr ||
      (Entry->LastAttemptVersion == Before->LastAttemptVersion &&
       Entry->LastAttemptStatus == Before->LastAttemptStatus)) {
    return Target;
  }
  bool Applied = Entry->LastAttemptStatus == LastAttemptStatusSuccess;
  Target.Result = Applied ? Outcome::Applied : Outcome::Failed;
  Target.Status = Applied ? "" : LastAttemptStatusName(Entry->LastAttemptStatus);
  Target.Source = "resource table " + Entry->Name + ", last attempt version " +
                  std::to_string(Entry->LastAttemptVersion) + " (" + std::to_string(Before->LastAttemptVersion) +
                  " at the staging)";
  return Target;
}

class ResultClaims {
 public:
  explicit ResultClaims(std::vector<const CapsuleResult *> Fresh) : Fresh(std::move(Fresh)) {}

  // The first result not yet claimed that Matches accepts, now claimed; null when none.
  template <typename Match>
  const CapsuleResult *Claim(Match Matches) {
    for (const CapsuleResult *Result : Fresh) {
      if (Claimed.count(Result) == 0 && Matches(*Result)) {
        Claimed.insert(Result);
        return Result;
      }
    }
    return nullptr;
  }

 private:
  std::vector<const CapsuleResult *> Fresh;
  std::set<const CapsuleResult *> Claimed;
};

std::vector<TargetOutcome> JudgeTargets(const StagedCapsule &Capsule, const StagingState &State, ResultClaims &Claims,
                                        const ResourceTable &Table) {
  TargetOutcome Unknown{Capsule.CapsuleGuid, 0, Outcome::NotProcessed, "", "", false, {}};
  std::vector<TargetOutcome> Targets;
  for (const StagedImage &Image : Capsule.Images) {
    TargetOutcome Target = Unknown;
    Target.Target = Image.ImageTypeId;
    Target.ImageIndex = Image.ImageIndex;
    const CapsuleResult *Result = Claims.Claim([&](const CapsuleResult &Found) {
      return Found.Fmp && SameGuid(Found.UpdateImageTypeId, Image.ImageTypeId) &&
             Found.UpdateImageIndex == Image.ImageIndex;
    });
    Targets.push_back(Result != nullptr ? FromResult(Target, *Result) : Target);
  }
  if (Capsule.Images.empty()) Targets.push_back(Unknown);
  // A result of the capsule as a whole, without firmware-management fields,
  // stands for each of its targets that has none of its own.
  bool Open =
      std::any_of(Targets.begin(), Targets.end(), [](const TargetOutcome &Target) { return Target.Source.empty(); });
  const CapsuleResult *Whole = !Open ? nullptr : Claims.Claim([&](const CapsuleResult &Found) {
    return !Found.Fmp && SameGuid(Found.CapsuleGuid, Capsule.CapsuleGuid);
  });
  for (TargetOutcome &Target : Targets) {
    if (!Target.Source.empty()) continue;
    Target = Whole != nullptr ? FromResult(Target, *Whole) : FromResourceTable(Target, State, Table);
  }
  return Targets;
}

}  // namespace

bool ResultMayFollowStaging(const CapsuleResult &Result, const StagingState &State) {
  for (const ResultBefore &Seen : State.Results) {
    if (Seen.Index == Result.Index && Seen.Header == Result.Header) return false;
  }
  return !Result.TimeKnown || SecondsAsUtc(Result.Processed) + Day >= State.StagedAt;
}

std::vector<CapsuleOutcome> JudgeStaging(const StagingState &State, const CapsuleResults &Results,
                                         const ResourceTable &Table) {
  ResultClaims Claims(FreshResults(State, Results));
  std::vector<CapsuleOutcome> Outcomes;
  for (const StagedCapsule &Capsule : State.Capsules) {
    CapsuleOutcome Judged{Capsule, Outcome::Applied, "", JudgeTargets(Capsule, State, Claims, Table)};
    size_t Processed = 0;
    for (const TargetOutcome &Target : Judged.Targets) {
      if (Target.Result != Outcome::NotProcessed) ++Processed;
      if (Target.Result == Outcome::Failed && Judged.Result != Outcome::Failed) {
        Judged.Result = Outcome::Failed;
        Judged.Status = Target.Status;
      }
    }
    if (Processed == 0) {
      Judged.Result = Outcome::NotProcessed;
    } else if (Judged.Result == Outcome::Applied && Processed < Judged.Targets.size()) {
      Judged.Result = Outcome::Failed;
      Judged.Status = std::to_string(Judged.Targets.size() - Processed) + " of its " +
                      std::to_string(Judged.Targets.size()) + " images not processed";
    }
    Outcomes.push_back(Judged);
  }
  return Outcomes;
}

std::string OutcomeText(Outcome Result, const std::string &Status) {
  if (Result == Outcome::Applied) return "applied";
  if (Result == Outcome::Failed) return "failed: " + Status;
  return "not processed";
}

// SPDX-License-Identifier: BSD-2-Clause
// What `status` makes of a staging after the reboot: the firmware's reports
// are laid out as Linux shows them, read as the staging would have read them,
// changed as the firmware would change them, and read again.
#include "tools/capsule_stage/staging_outcome.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/tools/firmware_reports.h"

namespace {

using namespace firmware_reports;
using fmp_bytes::FmpCapsule;
using fmp_bytes::FmpGuid;
using fmp_bytes::ImageTypeBytes;
using fmp_bytes::Item;
using fmp_bytes::ItemBytes;
using stage_world::StageWorld;

constexpr INT64 StagedAt = 1715036400;  // 2024-05-06 23:00:00 UTC
constexpr uint64_t SecurityViolation = 0x800000000000001Aull;
constexpr uint64_t Aborted = 0x8000000000000015ull;

const std::string ThirdType(16, '\x77');
const std::string ThirdTypeText = "77777777-7777-7777-7777-777777777777";
const std::string CapsuleCGuid = "11111111-1111-1111-1111-111111111111";

const Time AfterStaging{2024, 5, 6, 23, 2, 0};
const Time HoursBefore{2024, 5, 6, 18, 0, 0};
const Time DaysBefore{2024, 5, 4, 23, 0, 0};

// The results, table and state of a staging, and what the firmware did next.
struct Staging {
  StageWorld World;
  StagingState State;

  void Stage() {
    std::vector<CapsuleLayout> Layouts = {
        ReadCapsuleLayout(
            World.Os,
            World.PutCapsule("a.cap", FmpCapsule({ItemBytes({}), ItemBytes({3, OtherGuidBytes, 1, 0, 0, "B", ""})}))),
        ReadCapsuleLayout(World.Os,
                          World.PutCapsule("b.cap", FmpCapsule({ItemBytes({3, ThirdType, 1, 0, 0, "C", ""})}))),
        ReadCapsuleLayout(World.Os, World.PutCapsule("c.cap", Capsule(0x40, '\x11'))),
    };
    ResourceTable Table;
    CapsuleResults Results;
    Read(&Table, &Results);
    State = DescribeStaging(StagedAt, "\\BIOS_230000.cap", Layouts, Table, Results);
  }

  void Read(ResourceTable *Table, CapsuleResults *Results) {
    EXPECT_EQ(ReadResourceTable(World.Os, "/sys", Table), "");
    Folder Efivars(World.Os);
    EXPECT_EQ(OpenFolder(World.Os, stage_world::Efivars, &Efivars), 0);
    EXPECT_EQ(ReadCapsuleResults(World.Os, Efivars, Results), "");
  }

  std::vector<CapsuleOutcome> Judge() {
    ResourceTable Table;
    CapsuleResults Results;
    Read(&Table, &Results);
    return JudgeStaging(State, Results, Table);
  }
};

using Step = std::function<void(StageWorld &)>;

Step Results(std::vector<std::string> Data, const std::string &Max = "Capsule000F", const std::string &Last = "") {
  return [=](StageWorld &World) {
    PutIndex(World, "CapsuleMax", Max);
    if (!Last.empty()) PutIndex(World, "CapsuleLast", Last);
    for (size_t Index = 0; Index < Data.size(); ++Index) {
      if (!Data[Index].empty()) PutVariable(World, ResultVariableName(static_cast<UINT16>(Index)), Data[Index]);
    }
  };
}

Step Entries(unsigned LastVersion, unsigned LastStatus) {
  return [=](StageWorld &World) {
    PutEntry(World, 0, {fmp_bytes::ImageType});
    PutEntry(World, 1, {ThirdTypeText, 1, 5, 1, 0, LastVersion, LastStatus});
    PutEntry(World, 2, {CapsuleCGuid});
  };
}

Step Both(Step First, Step Second) {
  return [=](StageWorld &World) {
    First(World);
    Second(World);
  };
}

std::string FmpResult(uint64_t Status, const std::string &Type, const Time &When = AfterStaging) {
  return Result(FmpGuid, Status, When, FmpFields(Type, 1));
}

TEST(StagingOutcome, EachCapsuleIsAppliedFailedOrNotProcessed) {
  const std::string CGuid(16, '\x11');
  const Step Nothing = [](StageWorld &) {};
  struct Case {
    int Line;
    Step Before;                        // what there was at the staging
    Step After;                         // what the firmware did at the reboot
    std::vector<std::string> Outcomes;  // of a.cap, b.cap and c.cap
  };
  const Case Cases[] = {
      {__LINE__, Nothing, Nothing, {"not processed", "not processed", "not processed"}},
      // Several capsules, mixed results.
      {__LINE__,
       Nothing,
       Results({FmpResult(0, ImageTypeBytes), FmpResult(0, OtherGuidBytes), FmpResult(SecurityViolation, ThirdType),
                Result(CGuid, 0, AfterStaging)}),
       {"applied", "failed: Security Violation", "applied"}},
      // Results without firmware-management fields, as U-Boot writes them,
      // go to the capsules in the order the firmware wrote them.
      {__LINE__,
       Nothing,
       Results({Result(FmpGuid, 0, AfterStaging), Result(FmpGuid, Aborted, AfterStaging), Result(CGuid, Aborted)}),
       {"applied", "failed: Aborted", "failed: Aborted"}},
      // Written round from CapsuleLast: Capsule0003 before Capsule0000.
      {__LINE__,
       Nothing,
       Results({Result(FmpGuid, Aborted, AfterStaging), "", "", Result(FmpGuid, 0, AfterStaging)}, "Capsule0003",
               "Capsule0000"),
       {"applied", "failed: Aborted", "not processed"}},
      {__LINE__,
       Nothing,
       Results({FmpResult(0, ImageTypeBytes)}),
       {"failed: 1 of its 2 images not processed", "not processed", "not processed"}},
      // Stale: results that the staging saw, unchanged.
      {__LINE__,
       Results({FmpResult(0, ImageTypeBytes), FmpResult(0, OtherGuidBytes), Result(CGuid, 0)}),
       Nothing,
       {"not processed", "not processed", "not processed"}},
      // Stale: processed more than a day before the staging, whatever the zone.
      {__LINE__,
       Nothing,
       Results({FmpResult(0, ImageTypeBytes, DaysBefore), FmpResult(0, OtherGuidBytes, DaysBefore),
                Result(CGuid, 0, DaysBefore)}),
       {"not processed", "not processed", "not processed"}},
      // Hours before the staging as the clock reads, which may be local time,
      // and not there at the staging: the staging's.
      {__LINE__, Nothing, Results({Result(CGuid, 0, HoursBefore)}), {"not processed", "not processed", "applied"}},
      // The index the staging saw, written anew.
      {__LINE__,
       Results({Result(CGuid, Aborted, DaysBefore)}),
       Results({Result(CGuid, 0, AfterStaging)}),
       {"not processed", "not processed", "applied"}},
      // The resource table's last attempt, when it changed since the staging.
      {__LINE__, Entries(4, 0), Entries(5, 0), {"not processed", "applied", "not processed"}},
      {__LINE__,
       Entries(4, 0),
       Entries(5, 5),
       {"not processed", "failed: LAST_ATTEMPT_STATUS_ERROR_AUTH_ERROR", "not processed"}},
      {__LINE__, Entries(4, 0), Entries(4, 0), {"not processed", "not processed", "not processed"}},
      {__LINE__,
       Nothing,
       Entries(5, 0),
       {"not processed", "not processed", "not processed"}},  // no entry at the staging
      // A result of its own outweighs the table.
      {__LINE__,
       Entries(4, 0),
       Both(Entries(5, 0), Results({"", "", FmpResult(Aborted, ThirdType)})),
       {"not processed", "failed: Aborted", "not processed"}},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    Staging Run;
    Test.Before(Run.World);
    Run.Stage();
    Test.After(Run.World);
    std::vector<std::string> Outcomes;
    for (const CapsuleOutcome &Judged : Run.Judge()) Outcomes.push_back(OutcomeText(Judged.Result, Judged.Status));
    EXPECT_EQ(Outcomes, Test.Outcomes);
  }
}

TEST(StagingOutcome, NamesWhereEachOutcomeWasRead) {
  Staging Run;
  Entries(4, 0)(Run.World);
  Run.Stage();
  Entries(5, 0)(Run.World);
  Results({FmpResult(0, ImageTypeBytes), FmpResult(SecurityViolation, OtherGuidBytes)})(Run.World);
  std::vector<CapsuleOutcome> Judged = Run.Judge();
  ASSERT_EQ(Judged.size(), 3u);
  ASSERT_EQ(Judged[0].Targets.size(), 2u);
  EXPECT_EQ(Judged[0].Capsule.Path, "/capsules/a.cap");
  EXPECT_EQ(Judged[0].Targets[0].Source, "Capsule0000, processed 2024-05-06 23:02:00");
  EXPECT_TRUE(Judged[0].Targets[0].TimeKnown);
  EXPECT_EQ(Judged[0].Targets[0].ImageIndex, 1);
  EXPECT_EQ(Judged[0].Targets[1].Status, "Security Violation");
  EXPECT_EQ(Judged[1].Targets[0].Source, "resource table entry1, last attempt version 5 (4 at the staging)");
  EXPECT_FALSE(Judged[1].Targets[0].TimeKnown);
  EXPECT_EQ(Judged[2].Targets[0].Source, "");
}

}  // namespace

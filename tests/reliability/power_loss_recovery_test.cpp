// SPDX-License-Identifier: BSD-2-Clause
// Power loss during staging and retrieval. Each story runs once cleanly to
// count its storage calls, then once for every cut: the power goes off after
// the n-th storage call, or in the middle of a Write of which only part
// reaches the disk. After the reset the driver is started again and runs the
// retrieval sequence (RequestEnable, RequestLocateStored, LoadCapsules): it
// must hand out exactly the capsules of the last commit that completed before
// the cut, or refuse cleanly; never other bytes.
#include <functional>

#include "tests/reliability/reliability_platform.h"

namespace {

using namespace reliability;

const std::vector<Bytes> First = {MakeCapsule(0x40, 1), MakeCapsule(0x60, 2)};
const std::vector<Bytes> Second = {MakeCapsule(0x90, 3)};
const std::vector<Bytes> SecondOfSameSize = {MakeCapsule(0x40, 4), MakeCapsule(0x60, 5)};

enum class Step { PrepareNew, FreeSpace, Save, Commit, LocateStored, Load, Delete };

struct Action {
  Step Kind;
  const std::vector<Bytes> *Capsules;  // for Save
};

struct Story {
  std::string Name;
  // Runs before the power is at risk: earlier boots, earlier commits.
  std::function<void(Platform &)> Before;
  std::vector<Bytes> CommittedBefore;  // what Before committed; empty for nothing
  std::vector<Action> Actions;         // run on the started, enabled driver
};

EFI_STATUS Perform(Platform &P, const Action &A) {
  switch (A.Kind) {
    case Step::PrepareNew:
      return P.Request(RequestPrepareNew);
    case Step::FreeSpace: {
      UINT64 FreeSpace = 0;
      return P.Store->GetFreeSpace(P.Store, 0, 0, &FreeSpace);
    }
    case Step::Save:
      return P.Save(*A.Capsules);
    case Step::Commit:
      return P.Request(RequestCommit);
    case Step::LocateStored:
      return P.Request(RequestLocateStored);
    case Step::Load:
      return P.Load(255, nullptr);
    case Step::Delete:
      return P.Store->DeleteCapsuleFile(P.Store);
  }
  return EFI_UNSUPPORTED;
}

void StageFirst(Platform &P) {
  P.StartEnabled();
  ASSERT_EQ(P.Request(RequestPrepareNew), EFI_SUCCESS);
  ASSERT_EQ(P.Save(First), EFI_SUCCESS);
  ASSERT_EQ(P.Request(RequestCommit), EFI_SUCCESS);
  P.Reset();
}

const std::vector<Action> Staging(const std::vector<Bytes> *Capsules) {
  return {{Step::PrepareNew, nullptr}, {Step::FreeSpace, nullptr}, {Step::Save, Capsules}, {Step::Commit, nullptr}};
}

std::vector<Story> Stories() {
  std::vector<Action> Restaging = Staging(&First);
  Restaging.push_back({Step::Save, &Second});
  Restaging.push_back({Step::Commit, nullptr});
  std::vector<Action> RestagingOfSameSize = Staging(&First);
  RestagingOfSameSize.push_back({Step::Save, &SecondOfSameSize});
  RestagingOfSameSize.push_back({Step::Commit, nullptr});
  const std::vector<Action> Retrieval = {
      {Step::LocateStored, nullptr}, {Step::Load, nullptr}, {Step::Delete, nullptr}};
  return {
      {"first staging", [](Platform &) {}, {}, Staging(&First)},
      {"staging again in the same boot", [](Platform &) {}, {}, Restaging},
      {"staging again in the same boot, same sizes", [](Platform &) {}, {}, RestagingOfSameSize},
      {"staging in the next boot at another time", StageFirst, First, Staging(&Second)},
      {"staging in the next boot at the same time",
       [](Platform &P) {
         StageFirst(P);
         P.Sim.Clock().SetTimeOfDay(9, 45, 1);
       },
       First, Staging(&Second)},
      {"staging after a retrieval",
       [](Platform &P) {
         StageFirst(P);
         P.StartEnabled();
         ASSERT_EQ(P.Request(RequestLocateStored), EFI_SUCCESS);
         ASSERT_EQ(P.Load(255, nullptr), EFI_SUCCESS);
         ASSERT_EQ(P.Store->DeleteCapsuleFile(P.Store), EFI_SUCCESS);
         P.Reset();
       },
       {}, Staging(&Second)},
      {"retrieval", StageFirst, First, Retrieval},
  };
}

// How far a clean run of the story's actions gets: the storage calls and
// Writes before each action, and at the end.
struct Progress {
  std::vector<UINTN> CallsBefore;
  std::vector<UINTN> WritesBefore;
  UINTN Calls = 0;
  UINTN Writes = 0;
};

void Begin(Platform &P, const Story &S) {
  S.Before(P);
  P.StartEnabled();
}

Progress CleanRun(const Story &S) {
  Platform P;
  Begin(P, S);
  Progress Result;
  UINTN CallBase = P.Sim.Power().StorageCalls();
  UINTN WriteBase = P.Sim.Power().Writes();
  for (const Action &A : S.Actions) {
    Result.CallsBefore.push_back(P.Sim.Power().StorageCalls() - CallBase);
    Result.WritesBefore.push_back(P.Sim.Power().Writes() - WriteBase);
    EXPECT_EQ(Perform(P, A), EFI_SUCCESS);
  }
  Result.Calls = P.Sim.Power().StorageCalls() - CallBase;
  Result.Writes = P.Sim.Power().Writes() - WriteBase;
  return Result;
}

// The capsules of the last commit made by the actions before action Limit,
// counting a commit whose first call (the record's SetVariable) is within
// Calls; CommittedBefore when there is none.
std::vector<Bytes> LastCommitted(const Story &S, const Progress &Clean, size_t Limit, UINTN Calls) {
  std::vector<Bytes> Committed = S.CommittedBefore;
  const std::vector<Bytes> *Saved = nullptr;
  for (size_t Index = 0; Index < S.Actions.size() && Index < Limit; ++Index) {
    const Action &A = S.Actions[Index];
    if (A.Kind == Step::Save) Saved = A.Capsules;
    if (A.Kind == Step::Commit && Clean.CallsBefore[Index] + 1 <= Calls) Committed = Saved != nullptr ? *Saved : std::vector<Bytes>{};
    if (A.Kind == Step::LocateStored && Clean.CallsBefore[Index] + 3 <= Calls) Committed.clear();  // record deleted
  }
  return Committed;
}

// Resets, starts the driver again and retrieves. Returns false for a
// refusal; on success Loaded holds the capsules handed out.
bool Retrieve(Platform &P, std::vector<Bytes> *Loaded) {
  P.Reset();
  P.StartEnabled();
  if (P.Request(RequestLocateStored) != EFI_SUCCESS) return false;
  return P.Load(255, Loaded) == EFI_SUCCESS;
}

class PowerLossRecovery : public ::testing::TestWithParam<int> {
 protected:
  // One cut: arm it, run the actions, then judge the retrieval.
  void Check(const Story &S, const std::function<void(Platform &)> &Arm, const std::vector<Bytes> &Expected) {
    bool FailedBefore = HasFailure();
    ++Resets;
    Platform P;
    Begin(P, S);
    ASSERT_FALSE(HasFatalFailure());
    Arm(P);
    for (const Action &A : S.Actions) Perform(P, A);
    std::vector<Bytes> Loaded;
    bool Handed = Retrieve(P, &Loaded);
    if (Handed) {
      EXPECT_FALSE(Expected.empty()) << "capsules handed out where none were committed";
      EXPECT_EQ(Loaded, Expected) << "capsules other than those of the last commit";
    } else {
      ++Refusals;
    }
    EXPECT_TRUE(P.Sim.Faults().empty());
    for (const auto &Block : P.Sim.Pool().LiveBlocks()) {
      CapsuleFileStoreInstance *Instance = P.Instance();
      EXPECT_TRUE(Block.first == Instance || Block.first == Instance->FileName || Block.first == Instance->Image)
          << "leaked block";
    }
    if (HasFailure() && !FailedBefore) ++Failed;
  }

  UINTN Resets = 0;
  UINTN Refusals = 0;
  UINTN Failed = 0;
};

TEST_P(PowerLossRecovery, RetrievalHandsOutTheLastCommitOrRefuses) {
  const Story S = Stories()[GetParam()];
  const Progress Clean = CleanRun(S);
  ASSERT_FALSE(HasFailure());

  for (UINTN Cut = 0; Cut <= Clean.Calls; ++Cut) {
    SCOPED_TRACE(testing::Message() << S.Name << ": power off after storage call " << Cut << " of " << Clean.Calls);
    Check(S, [Cut](Platform &P) { P.Sim.Power().CutAfter(Cut); }, LastCommitted(S, Clean, S.Actions.size(), Cut));
  }
  for (UINTN Write = 1; Write <= Clean.Writes; ++Write) {
    // The action that makes this Write: commits before it count.
    size_t Writer = 0;
    while (Writer + 1 < S.Actions.size() && Clean.WritesBefore[Writer + 1] < Write) ++Writer;
    for (UINTN Stored : {0, 1, 16, 28, 100, 0x60, 0xB0}) {
      SCOPED_TRACE(testing::Message() << S.Name << ": Write " << Write << " torn after " << Stored << " bytes");
      Check(S, [Write, Stored](Platform &P) { P.Sim.Power().TearWrite(Write, Stored); },
            LastCommitted(S, Clean, Writer, Clean.Calls));
    }
  }
  RecordCounts("power", S.Name, Resets, Failed);
  EXPECT_LT(Refusals, Resets) << "some cuts must leave the last commit retrievable";
}

std::string StoryName(const testing::TestParamInfo<int> &Info) {
  std::string Name = Stories()[Info.param].Name;
  for (char &Character : Name) {
    if (!isalnum(static_cast<unsigned char>(Character))) Character = '_';
  }
  return Name;
}

INSTANTIATE_TEST_SUITE_P(Stories, PowerLossRecovery, ::testing::Range(0, static_cast<int>(Stories().size())),
                         StoryName);

}  // namespace

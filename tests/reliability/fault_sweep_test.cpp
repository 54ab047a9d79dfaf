// SPDX-License-Identifier: BSD-2-Clause
// Fault-injection sweeps: each scenario runs once cleanly to count the calls
// it makes, then once for every one of those calls failing (each allocation,
// each call of every platform service that can fail, each Read and Write cut
// short), one at a time, on a fresh platform. Every run must end without a
// simulator fault, with a status the operation's comment allows, with no pool
// block left but those the service keeps by design (the instance, its name
// buffer and the image), with only the capsule file left open, and in the
// state of the clean run when it succeeds, or in a state the operation allows
// after a failure (as a rule: the state before it).
#include <algorithm>
#include <functional>
#include <set>

#include "devpath/text_to_device_path.h"
#include "support/pool.h"
#include "tests/reliability/reliability_platform.h"

namespace {

using namespace reliability;

const std::u16string CapsuleName = u"\\BIOS_094501.cap";
const std::u16string NewCapsuleName = u"BIOS_094501.cap";  // as the volume lists it
const std::vector<Bytes> Capsules = {MakeCapsule(0x40, 1), MakeCapsule(0x60, 2)};
const std::vector<Bytes> OtherCapsules = {MakeCapsule(0x90, 3)};

// One kind of call that can be made to fail.
struct Injection {
  std::string Name;
  std::function<UINTN(Platform &)> Calls;         // made so far
  std::function<void(Platform &, UINTN)> Arm;      // the k-th call from now fails
};

std::vector<Injection> Injections() {
  std::vector<Injection> All = {
      {"allocation", [](Platform &P) { return P.Sim.Pool().AllocationAttempts(); },
       [](Platform &P, UINTN K) { P.Sim.Pool().FailAllocation(K); }},
      {"GetVariable", [](Platform &P) { return P.Sim.Variables().GetFaults().CallCount(); },
       [](Platform &P, UINTN K) { P.Sim.Variables().GetFaults().Arm(K, EFI_DEVICE_ERROR); }},
      {"SetVariable", [](Platform &P) { return P.Sim.Variables().SetFaults().CallCount(); },
       [](Platform &P, UINTN K) { P.Sim.Variables().SetFaults().Arm(K, EFI_OUT_OF_RESOURCES); }},
      {"GetTime", [](Platform &P) { return P.Sim.Clock().GetTimeFaults().CallCount(); },
       [](Platform &P, UINTN K) { P.Sim.Clock().GetTimeFaults().Arm(K, EFI_DEVICE_ERROR); }},
      {"LocateHandleBuffer", [](Platform &P) { return P.Sim.Handles().LocateHandleBufferFaults().CallCount(); },
       [](Platform &P, UINTN K) { P.Sim.Handles().LocateHandleBufferFaults().Arm(K, EFI_OUT_OF_RESOURCES); }},
      {"HandleProtocol", [](Platform &P) { return P.Sim.Handles().HandleProtocolFaults().CallCount(); },
       [](Platform &P, UINTN K) { P.Sim.Handles().HandleProtocolFaults().Arm(K, EFI_UNSUPPORTED); }},
      {"LocateProtocol", [](Platform &P) { return P.Sim.Handles().LocateProtocolFaults().CallCount(); },
       [](Platform &P, UINTN K) { P.Sim.Handles().LocateProtocolFaults().Arm(K, EFI_NOT_FOUND); }},
      {"InstallProtocolInterface", [](Platform &P) { return P.Sim.Handles().InstallFaults().CallCount(); },
       [](Platform &P, UINTN K) { P.Sim.Handles().InstallFaults().Arm(K, EFI_OUT_OF_RESOURCES); }},
      {"CreateEvent", [](Platform &P) { return P.Sim.Events().CreateEventFaults().CallCount(); },
       [](Platform &P, UINTN K) { P.Sim.Events().CreateEventFaults().Arm(K, EFI_OUT_OF_RESOURCES); }},
      {"CreateEventEx", [](Platform &P) { return P.Sim.Events().CreateEventExFaults().CallCount(); },
       [](Platform &P, UINTN K) { P.Sim.Events().CreateEventExFaults().Arm(K, EFI_OUT_OF_RESOURCES); }},
  };
  struct FileFault {
    const char *Name;
    FileOperation Operation;
    EFI_STATUS Status;
  };
  const FileFault FileFaults[] = {
      {"OpenVolume", FileOperation::OpenVolume, EFI_NO_MEDIA}, {"Open", FileOperation::Open, EFI_ACCESS_DENIED},
      {"Read", FileOperation::Read, EFI_DEVICE_ERROR},         {"Write", FileOperation::Write, EFI_VOLUME_FULL},
      {"Flush", FileOperation::Flush, EFI_DEVICE_ERROR},       {"GetInfo", FileOperation::GetInfo, EFI_DEVICE_ERROR},
      {"Delete", FileOperation::Delete, EFI_WARN_DELETE_FAILURE}, {"Close", FileOperation::Close, EFI_DEVICE_ERROR},
  };
  for (int Volume = 0; Volume < 2; ++Volume) {
    std::string Prefix = Volume == 0 ? "read-only volume " : "disk ";
    for (const FileFault &Fault : FileFaults) {
      FileOperation Operation = Fault.Operation;
      EFI_STATUS Status = Fault.Status;
      All.push_back({Prefix + Fault.Name, [=](Platform &P) { return P.Sim.Volumes()[Volume].Calls(Operation); },
                     [=](Platform &P, UINTN K) { P.Sim.Volumes()[Volume].Fail(Operation, K, Status); }});
    }
    for (FileOperation Operation : {FileOperation::Read, FileOperation::Write}) {
      All.push_back({Prefix + (Operation == FileOperation::Read ? "short Read" : "short Write"),
                     [=](Platform &P) { return P.Sim.Volumes()[Volume].Calls(Operation); },
                     [=](Platform &P, UINTN K) { P.Sim.Volumes()[Volume].Shorten(Operation, K, 1); }});
    }
  }
  return All;
}

struct Scenario {
  std::string Name;
  std::function<void(Platform &)> Prepare;
  std::function<EFI_STATUS(Platform &)> Run;
  std::set<EFI_STATUS> Allowed;  // the statuses the operation's comment names
  bool PassesFailures;           // "other: the failing call's status"
  // Judges the state after a failed run.
  std::function<void(const ObservedState &Before, const ObservedState &After, EFI_STATUS)> CheckFailed;
  // Where a failure the operation absorbs by design changes the outcome of a
  // successful run: adjusts the clean run's state for that injection.
  std::function<void(ObservedState &Expected, const ObservedState &Before, const ObservedState &After,
                     const std::string &Injection)>
      Absorbed;
};

void ExpectUnchanged(const ObservedState &Before, const ObservedState &After, EFI_STATUS) {
  EXPECT_EQ(After, Before);
}

// Every file is as before, or new and empty (a probe's creation stays).
void ExpectFilesKeptOrNewEmpty(const ObservedState &Before, const ObservedState &After) {
  for (const auto &File : After.Files) {
    auto Old = Before.Files.find(File.first);
    if (Old == Before.Files.end()) {
      EXPECT_TRUE(File.second.empty()) << "a new file with bytes";
    } else {
      EXPECT_EQ(File.second, Old->second);
    }
  }
  for (const auto &File : Before.Files) EXPECT_EQ(After.Files.count(File.first), 1u) << "a file was removed";
}

void StagedUpToPrepareNew(Platform &P) {
  P.StartEnabled();
  ASSERT_EQ(P.Request(RequestPrepareNew), EFI_SUCCESS);
}

void StagedAndSaved(Platform &P) {
  StagedUpToPrepareNew(P);
  ASSERT_EQ(P.Save(Capsules), EFI_SUCCESS);
}

void StagedAndCommitted(Platform &P) {
  StagedAndSaved(P);
  ASSERT_EQ(P.Request(RequestCommit), EFI_SUCCESS);
}

// A failed save keeps the image once combined; the file is as before or
// removed (a failed write deletes it), and no record may name a file whose
// bytes have gone.
std::function<void(const ObservedState &, const ObservedState &, EFI_STATUS)> ExpectSaveFailed(
    const std::vector<Bytes> &Saved) {
  return [Saved](const ObservedState &Before, const ObservedState &After, EFI_STATUS) {
    ObservedState Expected = Before;
    if (After.Image != Before.Image) {
      EXPECT_EQ(After.Image, CombinedImage(Saved));
      Expected.Image = After.Image;
      Expected.ImageSize = After.Image.size();
    }
    if (After.Files.count({1, NewCapsuleName}) == 0) Expected.Files.erase({1, NewCapsuleName});
    if (After.Variables.count(RecordVariable) == 0) Expected.Variables.erase(RecordVariable);
    EXPECT_EQ(After, Expected);
    if (After.Files != Before.Files) EXPECT_EQ(After.Variables.count(RecordVariable), 0u) << "a record outlived its file";
  };
}

// After the reset that follows a complete staging, the driver started again.
void RestartedAfterStaging(Platform &P) {
  StagedAndCommitted(P);
  P.Reset();
  P.StartEnabled();
}

void LocatedAfterReset(Platform &P) {
  RestartedAfterStaging(P);
  ASSERT_EQ(P.Request(RequestLocateStored), EFI_SUCCESS);
}

void LoadedAfterReset(Platform &P) {
  LocatedAfterReset(P);
  std::vector<Bytes> Loaded;
  ASSERT_EQ(P.Load(4, &Loaded), EFI_SUCCESS);
}

const char16_t ConversionText[] =
    u"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0,0xFFFF,0)/HD(1,GPT,15E39A00-1DD2-1000-8D7F-00A0C92408FC,0x800,0x100000)/"
    u"\\EFI\\BOOT\\BOOTX64.EFI,PciRoot(0)/Pci(2,0)/MAC(001122334455,1)/IPv4(192.168.0.1,TCP,Static,10.0.0.1)/"
    u"Uri(http://boot/x),PcieRoot(1)/Pci(0,0)/NVMe(0x1,00-11-22-33-44-55-66-77)/USB(1,2)/UsbWwid(0x1,0x2,3,SN)/"
    u"VenHw(9E0C30C3-8A2E-4A60-B3C8-7D7F2B5C8A1E,0102)/Path(4,4,410042000000)/Uart(115200,8,N,1)/VenPcAnsi()";

std::vector<Scenario> Scenarios() {
  return {
      {"start-up", [](Platform &) {}, [](Platform &P) { return P.StartDriver(); },
       {EFI_SUCCESS, EFI_OUT_OF_RESOURCES}, true,
       [](const ObservedState &Before, const ObservedState &After, EFI_STATUS) {
         EXPECT_EQ(After, Before);
         EXPECT_EQ(gCapsuleFileStore, nullptr);
       },
       nullptr},
      {"RequestEnable", [](Platform &P) { ASSERT_EQ(P.StartDriver(), EFI_SUCCESS); },
       [](Platform &P) { return P.Request(RequestEnable); }, {EFI_SUCCESS, EFI_UNSUPPORTED}, false, ExpectUnchanged,
       nullptr},
      {"RequestPrepareNew", [](Platform &P) { P.StartEnabled(); },
       [](Platform &P) { return P.Request(RequestPrepareNew); }, {EFI_SUCCESS, EFI_NOT_FOUND}, false,
       [](const ObservedState &Before, const ObservedState &After, EFI_STATUS) {
         EXPECT_EQ(After.Volume, -1);
         EXPECT_EQ(After.Variables, Before.Variables);
         EXPECT_TRUE(After.Name.empty() || After.Name.rfind(u"\\BIOS_", 0) == 0);
         ExpectFilesKeptOrNewEmpty(Before, After);
       },
       [](ObservedState &Expected, const ObservedState &, const ObservedState &After, const std::string &Injection) {
         // A failing clock reads as midnight; it matters when it was read for
         // the volume chosen.
         if (Injection != "GetTime" || After.Name != u"\\BIOS_000000.cap") return;
         Expected.Name = u"\\BIOS_000000.cap";
         Expected.Files[{1, u"BIOS_000000.cap"}] = Expected.Files.at({1, NewCapsuleName});
         Expected.Files.erase({1, NewCapsuleName});
       }},
      {"GetFreeSpace", StagedUpToPrepareNew,
       [](Platform &P) {
         UINT64 FreeSpace = 0x5A5A;
         EFI_STATUS Status = P.Store->GetFreeSpace(P.Store, 0, 0, &FreeSpace);
         EXPECT_EQ(FreeSpace, Status == EFI_SUCCESS ? SimulatedVolume::DefaultFreeSpace : 0x5A5A);
         return Status;
       },
       {EFI_SUCCESS, EFI_OUT_OF_RESOURCES, EFI_DEVICE_ERROR}, true, ExpectUnchanged, nullptr},
      {"SaveCapsules", StagedUpToPrepareNew, [](Platform &P) { return P.Save(Capsules); },
       {EFI_SUCCESS, EFI_OUT_OF_RESOURCES, EFI_DEVICE_ERROR}, true, ExpectSaveFailed(Capsules), nullptr},
      {"SaveCapsules over a committed file", StagedAndCommitted, [](Platform &P) { return P.Save(OtherCapsules); },
       {EFI_SUCCESS, EFI_OUT_OF_RESOURCES, EFI_DEVICE_ERROR}, true, ExpectSaveFailed(OtherCapsules), nullptr},
      {"RequestCommit", StagedAndSaved, [](Platform &P) { return P.Request(RequestCommit); }, {EFI_SUCCESS}, true,
       [](const ObservedState &Before, const ObservedState &After, EFI_STATUS) {
         ObservedState Expected = Before;
         // The record may be stored when the flag that follows it fails.
         if (After.Variables.count(RecordVariable) != 0) {
           Expected.Variables[RecordVariable] = After.Variables.at(RecordVariable);
           EXPECT_EQ(After.Variables.at(RecordVariable).size(), 160u);
         }
         EXPECT_EQ(After, Expected);
         EXPECT_EQ(After.Variables.count(FlagVariable), 0u);
       },
       nullptr},
      {"RequestLocateStored", RestartedAfterStaging, [](Platform &P) { return P.Request(RequestLocateStored); },
       {EFI_SUCCESS, EFI_UNSUPPORTED, EFI_NOT_FOUND}, false,
       [](const ObservedState &Before, const ObservedState &After, EFI_STATUS Status) {
         if (Status == EFI_UNSUPPORTED) {
           EXPECT_EQ(After, Before);
           return;
         }
         // Not found: the hand-off is used up, no volume is selected.
         ObservedState Expected = Before;
         Expected.Variables.erase(RecordVariable);
         Expected.Connected = After.Connected;
         Expected.Name = After.Name;
         EXPECT_TRUE(After.Name.empty() || After.Name == CapsuleName);
         EXPECT_EQ(After, Expected);
       },
       [](ObservedState &Expected, const ObservedState &Before, const ObservedState &, const std::string &Injection) {
         // The deletion's status is not examined: the record stays.
         if (Injection == "SetVariable") Expected.Variables = Before.Variables;
       }},
      {"LoadCapsules", LocatedAfterReset,
       [](Platform &P) {
         std::vector<Bytes> Loaded;
         EFI_STATUS Status = P.Load(4, &Loaded);
         if (Status == EFI_SUCCESS) EXPECT_EQ(Loaded, Capsules);
         return Status;
       },
       {EFI_SUCCESS, EFI_OUT_OF_RESOURCES, EFI_VOLUME_CORRUPTED, EFI_DEVICE_ERROR}, true, ExpectUnchanged, nullptr},
      {"DeleteCapsuleFile", LoadedAfterReset, [](Platform &P) { return P.Store->DeleteCapsuleFile(P.Store); },
       {EFI_SUCCESS, EFI_WARN_DELETE_FAILURE}, true,
       [](const ObservedState &Before, const ObservedState &After, EFI_STATUS) {
         ObservedState Expected = Before;
         Expected.FileOpen = false;  // the handle is closed whatever Delete reports
         EXPECT_EQ(After, Expected);
       },
       nullptr},
      {"ConvertTextToDevicePath", [](Platform &) {},
       [](Platform &) {
         EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
         EFI_STATUS Status = ConvertTextToDevicePath(ConversionText, &Path);
         EXPECT_EQ(Path != nullptr, Status == EFI_SUCCESS);
         if (Path != nullptr) {
           EXPECT_TRUE(CheckDevicePath(Path));
           EXPECT_GT(MeasureDevicePath(Path), 200u);
           FreeBuffer(Path);
         }
         return Status;
       },
       {EFI_SUCCESS, EFI_OUT_OF_RESOURCES}, false, ExpectUnchanged, nullptr},
  };
}

std::set<VOID *> BlockAddresses(Platform &P) {
  std::set<VOID *> Blocks;
  for (const auto &Entry : P.Sim.Pool().LiveBlocks()) Blocks.insert(Entry.first);
  return Blocks;
}

// Blocks the service keeps by design: the instance, its name buffer, the image.
bool KeptByDesign(VOID *Block) {
  CapsuleFileStoreInstance *Instance = gCapsuleFileStore;
  return Instance != nullptr && (Block == Instance || Block == Instance->FileName || Block == Instance->Image);
}

class FaultSweep : public ::testing::TestWithParam<int> {};

TEST_P(FaultSweep, EveryFailingCallEndsCleanly) {
  const Scenario S = Scenarios()[GetParam()];
  const std::vector<Injection> All = Injections();

  // The clean run: the calls each injection can fail, and the outcome.
  std::vector<UINTN> Counts;
  ObservedState Clean;
  {
    Platform P;
    S.Prepare(P);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<UINTN> Start;
    for (const Injection &I : All) Start.push_back(I.Calls(P));
    ASSERT_EQ(S.Run(P), EFI_SUCCESS);
    for (size_t Index = 0; Index < All.size(); ++Index) Counts.push_back(All[Index].Calls(P) - Start[Index]);
    Clean = Observe(P);
    EXPECT_TRUE(P.Sim.Faults().empty());
  }

  UINTN Runs = 0;
  UINTN Failed = 0;
  for (size_t Index = 0; Index < All.size(); ++Index) {
    const Injection &I = All[Index];
    for (UINTN K = 1; K <= Counts[Index]; ++K) {
      SCOPED_TRACE(testing::Message() << S.Name << ": " << I.Name << " " << K << " of " << Counts[Index] << " fails");
      bool FailedBefore = HasFailure();
      ++Runs;
      Platform P;
      S.Prepare(P);
      ObservedState Before = Observe(P);
      std::set<VOID *> BlocksBefore = BlockAddresses(P);
      I.Arm(P, K);
      EFI_STATUS Status = S.Run(P);
      P.Sim.Pool().FailAllocation(0);
      ObservedState After = Observe(P);

      EXPECT_TRUE(P.Sim.Faults().empty());
      bool Allowed = S.Allowed.count(Status) != 0 || (S.PassesFailures && Status != EFI_SUCCESS);
      EXPECT_TRUE(Allowed) << "status " << std::hex << Status;
      for (VOID *Block : BlockAddresses(P)) {
        EXPECT_TRUE(BlocksBefore.count(Block) != 0 || KeptByDesign(Block)) << "leaked block " << Block;
      }
      EXPECT_EQ(P.Sim.Volumes().OpenFileCount(), After.FileOpen ? 1u : 0u) << "file handles left open";
      if (Status == EFI_SUCCESS) {
        ObservedState Expected = Clean;
        if (S.Absorbed) S.Absorbed(Expected, Before, After, I.Name);
        EXPECT_EQ(After, Expected) << "a success that differs from the clean run";
      } else {
        S.CheckFailed(Before, After, Status);
      }
      if (HasFailure() && !FailedBefore) ++Failed;
    }
  }
  EXPECT_GT(Runs, 0u);
  RecordCounts("sweep", S.Name, Runs, Failed);
}

std::string ScenarioName(const testing::TestParamInfo<int> &Info) {
  std::string Name = Scenarios()[Info.param].Name;
  for (char &Character : Name) {
    if (!isalnum(static_cast<unsigned char>(Character))) Character = '_';
  }
  return Name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FaultSweep, ::testing::Range(0, static_cast<int>(Scenarios().size())),
                         ScenarioName);

}  // namespace

// SPDX-License-Identifier: BSD-2-Clause
// The consumer of the power-cut campaign, booted as \EFI\BOOT\BOOTX64.EFI (on
// AArch64 BOOTAA64.EFI). It starts the driver beside it and plays one part of
// a story (see cut_plan.h): an earlier boot that commits the story's previous
// set, the boot at risk, whose power the host cuts, or the retrieval after
// the cut. Every driver call is marked on the serial port, before it with
//   CALL n NAME SET
// and after it with
//   DONE n NAME STATUS TICKS
// (TICKS: the cut timer's count of the virtual time it took, cut_timer.h).
// Where the plan cuts, the CPU stops after "HALT" or "CUT timer" ("CUT other
// interrupt" or "CUT exception" where something else stopped it), and the
// host kills the emulator. The retrieval ends with
//   OUTCOME previous|new|refused|other [what]
//   RECORD gone|left
// telling which set it was handed and whether the hand-off record is used up.
#include "uboot_rig/power_cut_consumer/cut_plan.h"
#include "uboot_rig/power_cut_consumer/cut_timer.h"
#include "uboot_rig/power_cut_consumer/firmware_config.h"
#include "uboot_rig/power_cut_consumer/pinned_clock.h"
#include "uboot_rig/consumer_common/console.h"
#include "uboot_rig/consumer_common/driver_loader.h"
#include "uboot_rig/consumer_common/platform_enabler.h"
#include "uboot_rig/consumer_common/status_names.h"
#include "service/capsule_file_store.h"
#include "service/hand_off_variables.h"

#pragma GCC poison std

namespace {

constexpr const CHAR16 *DriverFileName = u"\\CapsuleFileStore.efi";
constexpr const CHAR8 *PlanItemName = "opt/capsule-cut-plan";
constexpr UINTN PlanCapacity = 128;
constexpr UINTN RetrievalRoom = 255;  // every count a file can hold, so that no set goes unseen

struct CutRun {
  EFI_HANDLE ImageHandle;
  EFI_SYSTEM_TABLE *SystemTable;
  CapsuleFileStoreProtocol *Store;
  CutPlan Plan;
  UINTN Calls;  // driver calls made so far
  EFI_CAPSULE_HEADER *Previous[MaximumSetCapsules];
  EFI_CAPSULE_HEADER *New[MaximumSetCapsules];
};

EFI_BOOT_SERVICES *Boot(CutRun &Run) { return Run.SystemTable->BootServices; }

const CapsuleSet &SetOf(const CutRun &Run, StorySet Set) {
  if (Set == StorySet::Previous) return Run.Plan.Story->Previous;
  if (Set == StorySet::New) return Run.Plan.Story->New;
  return NoSet;
}

EFI_CAPSULE_HEADER **CapsulesOf(CutRun &Run, StorySet Set) {
  return Set == StorySet::Previous ? Run.Previous : Run.New;
}

EFI_STATUS GenerateSet(CutRun &Run, StorySet Set) {
  const CapsuleSet &Source = SetOf(Run, Set);
  for (UINTN Index = 0; Index < Source.Capsules.Count; ++Index) {
    VOID *Buffer = nullptr;
    EFI_STATUS Status = Boot(Run)->AllocatePool(EfiBootServicesData, Source.Capsules.Sizes[Index], &Buffer);
    if (EFI_ERROR(Status)) return Status;
    FillCapsule(static_cast<UINT8 *>(Buffer), Source.Capsules.Sizes[Index], Source.Seed, Index);
    CapsulesOf(Run, Set)[Index] = static_cast<EFI_CAPSULE_HEADER *>(Buffer);
  }
  return EFI_SUCCESS;
}

// --- Marked driver calls -----------------------------------------------------

EFI_STATUS RunStep(CutRun &Run, const StoryStep &Step) {
  CapsuleFileStoreProtocol *Store = Run.Store;
  UINT64 FreeSpace = 0;
  switch (Step.Call) {
    case StoryCall::Enable:
      return Store->Request(Store, RequestEnable, 0, 0);
    case StoryCall::PrepareNew:
      return Store->Request(Store, RequestPrepareNew, 0, 0);
    case StoryCall::FreeSpace:
      return Store->GetFreeSpace(Store, 0, 0, &FreeSpace);
    case StoryCall::Save:
      return Store->SaveCapsules(Store, CapsulesOf(Run, Step.Set), SetOf(Run, Step.Set).Capsules.Count);
    case StoryCall::Commit:
      return Store->Request(Store, RequestCommit, 0, 0);
  }
  return EFI_UNSUPPORTED;
}

const CHAR16 *CallName(StoryCall Call) {
  switch (Call) {
    case StoryCall::Enable:
      return u"RequestEnable";
    case StoryCall::PrepareNew:
      return u"RequestPrepareNew";
    case StoryCall::FreeSpace:
      return u"GetFreeSpace";
    case StoryCall::Save:
      return u"SaveCapsules";
    case StoryCall::Commit:
      return u"RequestCommit";
  }
  return u"?";
}

VOID PrintMarker(const CHAR16 *Kind, UINTN Number, const CHAR16 *Name) {
  PrintText(Kind);
  PrintDecimal(Number);
  PrintText(u" ");
  PrintText(Name);
}

// Runs Call between its markers, with the cut the plan sets for it.
template <typename Call>
EFI_STATUS MarkedCall(CutRun &Run, const CHAR16 *Name, const CapsuleSet &Set, Call Made) {
  UINTN Number = ++Run.Calls;
  PrintMarker(u"CALL ", Number, Name);
  PrintText(u" ");
  PrintAscii(Set.Label);
  EndLine();
  bool CutHere = Run.Plan.CutCall == Number;
  ArmCutTimer(CutHere ? Run.Plan.CutTicks : 0);
  EFI_STATUS Status = Made();
  UINT32 Ticks = DisarmCutTimer();
  PrintMarker(u"DONE ", Number, Name);
  PrintText(u" ");
  PrintStatus(Status);
  PrintText(u" ");
  PrintDecimal(Ticks);
  EndLine();
  if (CutHere) StopForCut(u"HALT");
  return Status;
}

EFI_STATUS StartStore(CutRun &Run) {
  EFI_STATUS Status = MarkedCall(Run, u"StartImage", NoSet, [&Run] {
    return LoadDriverFromOwnVolume(Run.ImageHandle, Run.SystemTable, DriverFileName);
  });
  if (EFI_ERROR(Status)) return Status;
  VOID *Interface = nullptr;
  Status = Boot(Run)->LocateProtocol(GuidArgument(CapsuleFileStoreProtocolGuid), nullptr, &Interface);
  if (EFI_ERROR(Status)) return Status;
  Run.Store = static_cast<CapsuleFileStoreProtocol *>(Interface);
  return InstallPlatformEnabler(Boot(Run));
}

VOID RunSteps(CutRun &Run, StepList Steps) {
  for (UINTN Index = 0; Index < Steps.Count; ++Index) {
    const StoryStep &Step = Steps.Steps[Index];
    MarkedCall(Run, CallName(Step.Call), SetOf(Run, Step.Set),
               [&Run, &Step] { return RunStep(Run, Step); });
  }
}

// --- The parts of a story ------------------------------------------------------

VOID StageEarlier(CutRun &Run) {
  const CutStory &Story = *Run.Plan.Story;
  if (!Story.PreviousFromEarlierBoot) {
    PrintText(u"EARLIER nothing to stage");
    EndLine();
    return;
  }
  PinTimeOfDay(Run.SystemTable->RuntimeServices, Story.EarlierTime);
  if (EFI_ERROR(GenerateSet(Run, StorySet::Previous)) || EFI_ERROR(StartStore(Run))) return;
  RunSteps(Run, StepsOf(StagePrevious));
}

VOID StageAtRisk(CutRun &Run) {
  const CutStory &Story = *Run.Plan.Story;
  PrintText(u"STORY committed before: ");
  PrintAscii(Story.PreviousFromEarlierBoot ? Story.Previous.Label : NoSet.Label);
  EndLine();
  PinTimeOfDay(Run.SystemTable->RuntimeServices, Story.Time);
  if (EFI_ERROR(GenerateSet(Run, StorySet::Previous)) || EFI_ERROR(GenerateSet(Run, StorySet::New)) ||
      EFI_ERROR(StartStore(Run))) {
    return;
  }
  RunSteps(Run, Story.AtRisk);
  PrintText(u"END");
  EndLine();
}

bool LoadedAre(const CapsuleSet &Set, EFI_CAPSULE_HEADER **Loaded, UINTN Count) {
  if (Set.Capsules.Count == 0 || Count != Set.Capsules.Count) return false;
  for (UINTN Index = 0; Index < Count; ++Index) {
    UINT32 Size = Set.Capsules.Sizes[Index];
    if (Loaded[Index]->CapsuleImageSize != Size ||
        !CapsuleMatches(reinterpret_cast<const UINT8 *>(Loaded[Index]), Size, Set.Seed, Index)) {
      return false;
    }
  }
  return true;
}

VOID PrintRefusal(const CHAR16 *Call, EFI_STATUS Status) {
  PrintText(u"OUTCOME refused ");
  PrintText(Call);
  PrintText(u" ");
  PrintStatus(Status);
  EndLine();
}

VOID TellHandedOut(CutRun &Run) {
  CapsuleFileStoreProtocol *Store = Run.Store;
  EFI_STATUS Status = Store->Request(Store, RequestLocateStored, 0, 0);
  if (EFI_ERROR(Status)) {
    PrintRefusal(u"RequestLocateStored", Status);
    return;
  }
  EFI_CAPSULE_HEADER *Loaded[RetrievalRoom] = {};
  UINTN Count = RetrievalRoom;
  Status = Store->LoadCapsules(Store, Loaded, &Count);
  if (EFI_ERROR(Status)) {
    PrintRefusal(u"LoadCapsules", Status);
  } else if (LoadedAre(Run.Plan.Story->Previous, Loaded, Count)) {
    PrintText(u"OUTCOME previous");
    EndLine();
  } else if (LoadedAre(Run.Plan.Story->New, Loaded, Count)) {
    PrintText(u"OUTCOME new");
    EndLine();
  } else {
    PrintText(u"OUTCOME other: ");
    PrintDecimal(Count);
    PrintText(u" capsules");
    EndLine();
  }
  Store->DeleteCapsuleFile(Store);
}

VOID Retrieve(CutRun &Run) {
  if (EFI_ERROR(StartStore(Run))) return;
  Run.Store->Request(Run.Store, RequestEnable, 0, 0);
  TellHandedOut(Run);
  UINTN Size = 0;
  EFI_STATUS Record = Run.SystemTable->RuntimeServices->GetVariable(
      const_cast<CHAR16 *>(HandOffRecordName), GuidArgument(CapsuleVariableGuid), nullptr, &Size, nullptr);
  PrintText(Record == EFI_NOT_FOUND ? u"RECORD gone" : u"RECORD left");
  EndLine();
}

EFI_STATUS ReadPlan(CutRun &Run) {
  CHAR8 Text[PlanCapacity];
  UINTN Size = 0;
  EFI_STATUS Status = ReadFirmwareConfigItem(PlanItemName, Text, sizeof(Text), &Size);
  if (EFI_ERROR(Status)) return Status;
  return ParseCutPlan(Text, Size, Run.Plan);
}

}  // namespace

extern "C" EFI_STATUS EFIAPI PowerCutMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  AttachConsole(SystemTable->ConOut);
  PrintText(u"CapsuleFileStore power-cut consumer");
  EndLine();
  CutRun Run = {};
  Run.ImageHandle = ImageHandle;
  Run.SystemTable = SystemTable;
  EFI_STATUS Status = ReadPlan(Run);
  if (EFI_ERROR(Status)) {
    PrintText(u"PLAN unreadable: ");
    PrintStatus(Status);
    EndLine();
  } else if (Run.Plan.Part == BootPart::Earlier) {
    StageEarlier(Run);
  } else if (Run.Plan.Part == BootPart::AtRisk) {
    StageAtRisk(Run);
  } else {
    Retrieve(Run);
  }
  SystemTable->RuntimeServices->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}

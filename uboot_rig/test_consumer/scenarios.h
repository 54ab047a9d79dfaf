// SPDX-License-Identifier: BSD-2-Clause
// The scenarios the rig runs in U-Boot, each over two boots: the first stages
// a capsule set and commits it, the second retrieves it (in capsule-stage the
// host stages the set, as an OS updater would, and only the retrieval boots).
// The host script puts a scenario's name in \SCENARIO.TXT on the boot volume,
// lays out the disks and changes them between the boots. This table is the
// one place a scenario is defined: which capsules are staged and what the
// second boot must see, for the consumer; how the host runs it, for the rig's
// scripts, which read it through the host helper rig-tables. Shared with the
// host helpers.
#pragma once

#include "uboot_rig/consumer_common/capsule_set.h"
#include "uboot_rig/consumer_common/row_names.h"

// What the second boot's retrieval must find.
enum class Retrieval : UINT8 {
  CapsulesReturned,  // the staged capsules, byte for byte
  NameWithoutFile,   // the record names a file that is on no volume
  TruncatedFile,     // the file is shorter than the capsules it lists
  NothingStaged,     // no second boot: no volume passes the driver's volume
                     // filter, so the staging ends at RequestPrepareNew
  ReportedToHost,    // capsules Linux staged, which the consumer cannot make
                     // again: it prints each one's size and CRC-32 for the host
};

// Which runner of the rig runs a scenario, and so which consumer boots.
enum class RigRun : UINT8 {
  TwoBoots,    // uboot_test.sh: this consumer stages, resets, retrieves
  CConsumer,   // uboot_test.sh: the example consumer in C boots instead
  HostStaged,  // uboot_test.sh: capsule-stage stages on the host; one boot retrieves
  Linux,       // linux_test.sh: a boot goes on into Linux
};

// A scenario's disks on each processor; null: it does not run there. Disks
// are listed in QEMU's order, separated by commas, each as
// [ro:][mbr:]PARTITIONS[@BUS]: its partitions joined by '+', each a FAT
// volume, in a GPT or, with "mbr:", an MBR partition table:
//   esp    an EFI system partition with the boot files; U-Boot keeps its
//          variables in the first EFI system partition
//   vars   an empty EFI system partition
//   boot   a basic data partition marked bootable, with the boot files
//   data   an empty basic data partition
// or "whole": one FAT volume on the whole disk, without a partition table.
// "ro:" attaches a disk read-only. BUS (virtio when not given: virtio-blk on
// PCI) is the storage U-Boot reaches it through:
//   ahci   an AHCI controller
//   ide    the pc machine's PIIX IDE controller
//   usb    USB mass storage behind an EHCI controller
//   nvme   an NVMe controller; U-Boot for x86-64 finds it only once "nvme scan"
//          is typed on its console, and boots from it only when told to;
//          U-Boot for arm64 scans it in its autoboot, after virtio
//   sata   the q35 machine's built-in AHCI controller (q35 for the scenario)
//   mmio   a virtio disk on the virt machine's own virtio-mmio transport
// U-Boot's autoboot tries the first disk of each kind in this order and boots
// the first that holds boot files: USB, AHCI, virtio and IDE on x86-64; USB,
// AHCI, virtio and NVMe on arm64. It names its volumes in the order it found
// the disks (the whole disk on virtio before the ESP on IDE or NVMe). The
// virt machine has no IDE controller (nor has QEMU for Arm a PCI one) and no
// q35; the pc machine has no virtio-mmio transport.
struct DiskLayouts {
  const CHAR8 *X86_64;
  const CHAR8 *Aarch64;
};

constexpr DiskLayouts OnBoth(const CHAR8 *Disks) { return {Disks, Disks}; }
constexpr DiskLayouts OnX86_64(const CHAR8 *Disks) { return {Disks, nullptr}; }
constexpr DiskLayouts OnAarch64(const CHAR8 *Disks) { return {nullptr, Disks}; }

// The build settings of the driver a scenario runs; all null and false: the
// firmware build's own driver.
struct DriverSettings {
  const CHAR8 *VolumeFilter;
  const CHAR8 *ConnectList;
  bool DebugToConsole;  // LoadCapsules prints its debug message on the console
};

constexpr DriverSettings BuiltDriver = {nullptr, nullptr, false};

// How the host runs a scenario.
struct ScenarioRig {
  RigRun Run;
  DiskLayouts Disks;
  const CHAR8 *BetweenBoots;  // null: nothing; move-to-data moves the capsule
                              // file to the first data volume, delete deletes
                              // it, truncate:N cuts it to N bytes
  DriverSettings Driver;
  INT8 StagingVolume;  // the volume (index in the disks' order) that a filter
                       // makes the staging choose; -1: the first writable one
};

constexpr ScenarioRig TwoBoots(DiskLayouts Disks, const CHAR8 *BetweenBoots = nullptr) {
  return {RigRun::TwoBoots, Disks, BetweenBoots, BuiltDriver, -1};
}
constexpr ScenarioRig WithDriver(DiskLayouts Disks, DriverSettings Driver, INT8 StagingVolume = -1) {
  return {RigRun::TwoBoots, Disks, nullptr, Driver, StagingVolume};
}
constexpr ScenarioRig RunBy(RigRun Run, DiskLayouts Disks) { return {Run, Disks, nullptr, BuiltDriver, -1}; }

struct Scenario {
  const CHAR8 *Name;
  UINT64 Seed;
  CapsuleSizeList Capsules;
  Retrieval Expected;
  ScenarioRig Rig;
};

constexpr UINT32 MiB = 1024 * 1024;

inline constexpr UINT32 OneCapsule[] = {5000};
inline constexpr UINT32 SeveralCapsules[] = {64, 300, 70001};
inline constexpr UINT32 LargeCapsule[] = {16 * MiB};
inline constexpr UINT32 SecondVolumeCapsules[] = {2048, 1000};
inline constexpr UINT32 ReadOnlyFirstCapsule[] = {3000};
inline constexpr UINT32 MissingFileCapsule[] = {1024};
inline constexpr UINT32 TruncatedCapsules[] = {4096, 8192};
// Sizes that end inside a cluster and span several: each storage kind, one set.
inline constexpr UINT32 StorageKindCapsules[] = {333, 70001, 4096};
inline constexpr UINT32 FilterCapsules[] = {6000};
// The sizes of the capsules the C consumer makes (examples/c_consumer); the
// host knows no more of them.
inline constexpr UINT32 CConsumerCapsules[] = {4096, 70001};
// Staged from the host by capsule-stage; the smallest is a header alone.
inline constexpr UINT32 HostStagedCapsules[] = {4096, 70001, 28};
// Staged by the driver before Linux looks at the staging (linux-status), or
// stages another set over it (linux-cuts); staged by Linux beside a capsule
// of mkeficapsule's (linux-stage, linux-results).
inline constexpr UINT32 LinuxStatusCapsules[] = {3000, 70001};
inline constexpr UINT32 LinuxCutsCapsules[] = {2048, 5000};
inline constexpr UINT32 LinuxStagedCapsules[] = {4096};

// The volume filters' texts are the device paths of U-Boot 2023.01, the same
// for x86-64 and arm64: its root node, then for a virtio disk (PCI or MMIO) a
// vendor node holding the disk's number, for an AHCI disk a Scsi node of its
// port.
#define UBOOT_ROOT_NODE "VenHw(e61d73b9-a384-4acc-aeab-82e828f3628b)"
#define UBOOT_VIRTIO_DISK(Number) UBOOT_ROOT_NODE "/VenHw(63293792-adf5-9325-b99f-4e0e455c1b1e," Number ")"
inline constexpr DriverSettings SecondDiskFilter = {UBOOT_VIRTIO_DISK("01"), nullptr, false};
inline constexpr DriverSettings SecondPortFilter = {
    UBOOT_ROOT_NODE "/Scsi(1,0)", UBOOT_ROOT_NODE "/Scsi(0,0)|recursive;" UBOOT_ROOT_NODE "/Scsi(1,0)|recursive",
    false};
inline constexpr DriverSettings NoDiskFilter = {UBOOT_VIRTIO_DISK("02"), nullptr, false};
inline constexpr DriverSettings DebugToConsole = {nullptr, nullptr, true};
#undef UBOOT_VIRTIO_DISK
#undef UBOOT_ROOT_NODE

inline constexpr Scenario Scenarios[] = {
    {"one-capsule", 1, SizeList(OneCapsule), Retrieval::CapsulesReturned, TwoBoots(OnBoth("esp"))},
    {"several-capsules", 2, SizeList(SeveralCapsules), Retrieval::CapsulesReturned, TwoBoots(OnBoth("esp"))},
    {"large-capsule", 3, SizeList(LargeCapsule), Retrieval::CapsulesReturned, TwoBoots(OnBoth("esp"))},
    {"second-volume", 4, SizeList(SecondVolumeCapsules), Retrieval::CapsulesReturned,
     TwoBoots(OnBoth("esp+data"), "move-to-data")},
    {"read-only-first", 5, SizeList(ReadOnlyFirstCapsule), Retrieval::CapsulesReturned,
     TwoBoots(OnBoth("ro:boot,vars"))},
    {"name-without-file", 6, SizeList(MissingFileCapsule), Retrieval::NameWithoutFile,
     TwoBoots(OnBoth("esp"), "delete")},
    {"truncated-file", 7, SizeList(TruncatedCapsules), Retrieval::TruncatedFile,
     TwoBoots(OnBoth("esp"), "truncate:8000")},
    {"ahci-disk", 8, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned, TwoBoots(OnBoth("esp@ahci"))},
    {"ide-disk", 9, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned, TwoBoots(OnX86_64("esp@ide"))},
    {"usb-disk", 10, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned, TwoBoots(OnBoth("esp@usb"))},
    {"nvme-disk", 11, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned, TwoBoots(OnBoth("esp@nvme"))},
    {"q35-sata-disk", 12, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned,
     TwoBoots(OnX86_64("esp@sata"))},
    {"virtio-mmio-disk", 19, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned,
     TwoBoots(OnAarch64("esp@mmio"))},
    {"mbr-esp", 13, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned, TwoBoots(OnBoth("mbr:esp"))},
    // The virt machine has no IDE controller: the ESP on NVMe there.
    {"whole-disk-fat", 14, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned,
     TwoBoots({"whole,esp@ide", "whole,esp@nvme"})},
    {"filter-second-disk", 15, SizeList(FilterCapsules), Retrieval::CapsulesReturned,
     WithDriver(OnBoth("esp,data"), SecondDiskFilter, 1)},
    {"filter-connect-list", 16, SizeList(FilterCapsules), Retrieval::CapsulesReturned,
     WithDriver(OnBoth("esp@ahci,data@ahci"), SecondPortFilter, 1)},
    {"filter-no-disk", 17, SizeList(FilterCapsules), Retrieval::NothingStaged,
     WithDriver(OnBoth("esp,data"), NoDiskFilter)},
    // A driver built with DEBUG_TO_CONSOLE: its messages on the console.
    {"debug-console", 20, SizeList(OneCapsule), Retrieval::CapsulesReturned,
     WithDriver(OnBoth("esp"), DebugToConsole)},
    // The C consumer makes its capsules itself; no seed of this table draws them.
    {"c-consumer", 0, SizeList(CConsumerCapsules), Retrieval::CapsulesReturned,
     RunBy(RigRun::CConsumer, OnBoth("esp"))},
    {"capsule-stage", 18, SizeList(HostStagedCapsules), Retrieval::ReportedToHost,
     RunBy(RigRun::HostStaged, OnBoth("esp"))},
    // Boot 1 goes on into Linux (uboot_rig/linux_test.sh); in linux-efibootmgr
    // nothing is staged, and there is no second boot; in linux-stage,
    // linux-cuts and linux-results Linux stages, and the last one's retrieval
    // boot goes on into Linux too. On x86-64 Linux calls SetVirtualAddressMap,
    // which U-Boot 2023.01 refuses while the driver's runtime region is there,
    // and goes on without runtime services: only linux-no-runtime runs there.
    {"linux-status", 21, SizeList(LinuxStatusCapsules), Retrieval::CapsulesReturned,
     RunBy(RigRun::Linux, OnAarch64("esp"))},
    {"linux-efibootmgr", 22, SizeList(OneCapsule), Retrieval::NothingStaged, RunBy(RigRun::Linux, OnAarch64("esp"))},
    {"linux-stage", 23, SizeList(LinuxStagedCapsules), Retrieval::ReportedToHost,
     RunBy(RigRun::Linux, OnAarch64("esp"))},
    {"linux-results", 26, SizeList(LinuxStagedCapsules), Retrieval::ReportedToHost,
     RunBy(RigRun::Linux, OnAarch64("esp"))},
    {"linux-cuts", 24, SizeList(LinuxCutsCapsules), Retrieval::ReportedToHost,
     RunBy(RigRun::Linux, OnAarch64("esp"))},
    {"linux-no-runtime", 25, SizeList(LinuxStatusCapsules), Retrieval::CapsulesReturned,
     RunBy(RigRun::Linux, OnX86_64("esp"))},
};

constexpr UINTN MaximumScenarioCapsules = 4;  // room in the consumer's capsule lists

constexpr bool ScenariosFitTheConsumer() {
  for (const Scenario &Row : Scenarios) {
    if (Row.Capsules.Count > MaximumScenarioCapsules) return false;
    for (UINTN Index = 0; Index < Row.Capsules.Count; ++Index) {
      if (Row.Capsules.Sizes[Index] < sizeof(EFI_CAPSULE_HEADER)) return false;
    }
  }
  return true;
}
static_assert(ScenariosFitTheConsumer(), "every capsule holds its header and every set fits the lists");

// The scripts find a row by its name and run it where it has disks.
constexpr bool EachScenarioRunsOnceSomewhere() {
  for (const Scenario &Row : Scenarios) {
    if (Row.Rig.Disks.X86_64 == nullptr && Row.Rig.Disks.Aarch64 == nullptr) return false;
    for (const Scenario &Other : Scenarios) {
      if (&Other != &Row && SameRowName(Row.Name, Other.Name)) return false;
    }
  }
  return true;
}
static_assert(EachScenarioRunsOnceSomewhere(), "every scenario has its own name and disks on some processor");

// The row whose name is the Length characters at Name, or null.
const Scenario *FindScenario(const CHAR8 *Name, UINTN Length);

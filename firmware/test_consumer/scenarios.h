// SPDX-License-Identifier: BSD-2-Clause
// The scenarios the U-Boot test runs, each over two boots: the first stages a
// capsule set and commits it, the second retrieves it (in capsule-stage the
// host stages the set, as an OS updater would, and only the retrieval boots).
// The host script puts a scenario's name in \SCENARIO.TXT on the boot volume,
// lays out the disks and changes them between the boots; this table says
// which capsules are staged and what the second boot must see. Shared with
// the host's image tool.
#pragma once

#include "firmware/test_consumer/capsule_set.h"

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

struct Scenario {
  const CHAR8 *Name;
  UINT64 Seed;
  CapsuleSizeList Capsules;
  Retrieval Expected;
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
// Staged from the host by capsule-stage; the smallest is a header alone.
inline constexpr UINT32 HostStagedCapsules[] = {4096, 70001, 28};
// Staged by the driver before Linux looks at the staging (linux-status), or
// stages another set over it (linux-cuts); staged by Linux beside a capsule
// of mkeficapsule's (linux-stage, linux-results).
inline constexpr UINT32 LinuxStatusCapsules[] = {3000, 70001};
inline constexpr UINT32 LinuxCutsCapsules[] = {2048, 5000};
inline constexpr UINT32 LinuxStagedCapsules[] = {4096};

inline constexpr Scenario Scenarios[] = {
    {"one-capsule", 1, SizeList(OneCapsule), Retrieval::CapsulesReturned},
    {"several-capsules", 2, SizeList(SeveralCapsules), Retrieval::CapsulesReturned},
    {"large-capsule", 3, SizeList(LargeCapsule), Retrieval::CapsulesReturned},
    {"second-volume", 4, SizeList(SecondVolumeCapsules), Retrieval::CapsulesReturned},
    {"read-only-first", 5, SizeList(ReadOnlyFirstCapsule), Retrieval::CapsulesReturned},
    {"name-without-file", 6, SizeList(MissingFileCapsule), Retrieval::NameWithoutFile},
    {"truncated-file", 7, SizeList(TruncatedCapsules), Retrieval::TruncatedFile},
    {"ahci-disk", 8, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned},
    {"ide-disk", 9, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned},
    {"usb-disk", 10, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned},
    {"nvme-disk", 11, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned},
    {"q35-sata-disk", 12, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned},
    {"mbr-esp", 13, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned},
    {"whole-disk-fat", 14, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned},
    {"filter-second-disk", 15, SizeList(FilterCapsules), Retrieval::CapsulesReturned},
    {"filter-connect-list", 16, SizeList(FilterCapsules), Retrieval::CapsulesReturned},
    {"filter-no-disk", 17, SizeList(FilterCapsules), Retrieval::NothingStaged},
    {"capsule-stage", 18, SizeList(HostStagedCapsules), Retrieval::CapsulesReturned},
    {"virtio-mmio-disk", 19, SizeList(StorageKindCapsules), Retrieval::CapsulesReturned},
    // A driver built with DEBUG_TO_CONSOLE: its messages on the console.
    {"debug-console", 20, SizeList(OneCapsule), Retrieval::CapsulesReturned},
    // Boot 1 goes on into Linux (firmware/linux_test.sh); in linux-efibootmgr
    // nothing is staged, and there is no second boot; in linux-stage,
    // linux-cuts and linux-results Linux stages, and the last one's retrieval
    // boot goes on into Linux too.
    {"linux-status", 21, SizeList(LinuxStatusCapsules), Retrieval::CapsulesReturned},
    {"linux-efibootmgr", 22, SizeList(OneCapsule), Retrieval::NothingStaged},
    {"linux-stage", 23, SizeList(LinuxStagedCapsules), Retrieval::ReportedToHost},
    {"linux-cuts", 24, SizeList(LinuxCutsCapsules), Retrieval::ReportedToHost},
    {"linux-results", 26, SizeList(LinuxStagedCapsules), Retrieval::ReportedToHost},
    {"linux-no-runtime", 25, SizeList(LinuxStatusCapsules), Retrieval::CapsulesReturned},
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

// The row whose name is the Length characters at Name, or null.
const Scenario *FindScenario(const CHAR8 *Name, UINTN Length);

// SPDX-License-Identifier: BSD-2-Clause
// Today's converter against that of the baseline commit (BASELINE_COMMIT, the
// last before the node table), side by side: both are built the same way from
// their own sources (cmake/benchmarks.cmake takes the old ones from git), each
// with its own copy of the core below it, and timed on the same texts in one
// run with their repetitions interleaved. Names are Convert/variant/workload,
// the variant "today" or the commit; the ratio is today / baseline, and the
// target is at most 1.00.
//
// Both allocate from a pool that is the bare heap, so that the times are the
// converters' own and not the simulator's bookkeeping. Before timing, the
// program checks that both give the same bytes for every text they are timed
// on.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchmarks/devpath_workloads.h"
#include "platform/uefi_services.h"

extern "C" {
EFI_STATUS ConvertWithToday(EFI_BOOT_SERVICES *BootServices, const CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Path);
EFI_STATUS BASELINE_ENTRY(EFI_BOOT_SERVICES *BootServices, const CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Path);
}

namespace {

EFI_STATUS EFIAPI AllocateFromHeap(EFI_MEMORY_TYPE, UINTN Size, VOID **Buffer) {
  *Buffer = malloc(Size != 0 ? Size : 1);
  return *Buffer != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS EFIAPI FreeToHeap(VOID *Buffer) {
  free(Buffer);
  return EFI_SUCCESS;
}

EFI_BOOT_SERVICES HeapPool() {
  EFI_BOOT_SERVICES Services{};
  Services.AllocatePool = AllocateFromHeap;
  Services.FreePool = FreeToHeap;
  return Services;
}

EFI_BOOT_SERVICES Pool = HeapPool();

using Converter = EFI_STATUS (*)(EFI_BOOT_SERVICES *, const CHAR16 *, EFI_DEVICE_PATH_PROTOCOL **);

struct Variant {
  const char *Name;
  Converter Convert;
};

const Variant Variants[] = {{"today", ConvertWithToday}, {BASELINE_COMMIT, BASELINE_ENTRY}};

constexpr int LongPathNodes = 10000;

// Texts converted one after another in each iteration.
struct Workload {
  const char *Name;
  std::vector<const CHAR16 *> Texts;
};

// The path's bytes, End Entire node included; empty for a failed conversion.
std::vector<UINT8> ConvertedBytes(Converter Convert, const CHAR16 *Text) {
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  if (Convert(&Pool, Text, &Path) != EFI_SUCCESS) return {};
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Path);
  const UINT8 *Node = Bytes;
  while (!(Node[0] == END_DEVICE_PATH_TYPE && Node[1] == END_ENTIRE_DEVICE_PATH_SUBTYPE)) {
    Node += Node[2] | (Node[3] << 8);
  }
  std::vector<UINT8> Result(Bytes, Node + 4);
  free(Path);
  return Result;
}

bool ConvertersAgree(const CHAR16 *Text) {
  std::vector<UINT8> Today = ConvertedBytes(ConvertWithToday, Text);
  return !Today.empty() && Today == ConvertedBytes(BASELINE_ENTRY, Text);
}

void TimeTexts(benchmark::State &State, Converter Convert, const std::vector<const CHAR16 *> &Texts) {
  for (auto _ : State) {
    for (const CHAR16 *Text : Texts) {
      EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
      Convert(&Pool, Text, &Path);
      benchmark::DoNotOptimize(Path);
      free(Path);
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::u16string Long = LongPath(LongPathNodes);
  Workload Workloads[] = {{"real texts", {}}, {"10,000 nodes", {Long.c_str()}}};
  for (const RealisticPath &Path : RealisticPaths) Workloads[0].Texts.push_back(Path.Text);
  for (const Workload &Each : Workloads) {
    for (const CHAR16 *Text : Each.Texts) {
      if (!ConvertersAgree(Text)) {
        fprintf(stderr, "the two converters do not agree on a text of workload %s\n", Each.Name);
        return 1;
      }
    }
    for (const Variant &Version : Variants) {
      benchmark::RegisterBenchmark((std::string("Convert/") + Version.Name + "/" + Each.Name).c_str(),
                                   [Version, Each](benchmark::State &State) { TimeTexts(State, Version.Convert, Each.Texts); });
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

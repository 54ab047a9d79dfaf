// SPDX-License-Identifier: BSD-2-Clause
// Text device path conversion on the simulator's pool: paths as platforms
// write them, and paths of growing length, whose time per node (reported as
// items per second, one item a node) should not grow with the path.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "benchmarks/devpath_workloads.h"
#include "devpath/text_to_device_path.h"
#include "simulator/firmware_simulator.h"
#include "support/pool.h"

namespace {

const int GrowthNodes[] = {10, 100, 1000, 10000};

// Nodes before the End Entire node; 0 for a failed conversion.
UINTN ConvertedNodes(const CHAR16 *Text) {
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  if (ConvertTextToDevicePath(Text, &Path) != EFI_SUCCESS) return 0;
  UINTN Nodes = 0;
  for (const UINT8 *Node = reinterpret_cast<const UINT8 *>(Path);
       !(Node[0] == END_DEVICE_PATH_TYPE && Node[1] == END_ENTIRE_DEVICE_PATH_SUBTYPE);
       Node += Node[2] | (Node[3] << 8)) {
    ++Nodes;
  }
  FreeBuffer(Path);
  return Nodes;
}

void TimeConversion(benchmark::State &State, const CHAR16 *Text, UINTN Nodes) {
  for (auto _ : State) {
    EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
    ConvertTextToDevicePath(Text, &Path);
    benchmark::DoNotOptimize(Path);
    FreeBuffer(Path);
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Nodes));
}

}  // namespace

int main(int argc, char **argv) {
  // Binds the pool; conversions allocate from it.
  FirmwareSimulator Sim;
  for (const RealisticPath &Path : RealisticPaths) {
    if (ConvertedNodes(Path.Text) != Path.Nodes) {
      fprintf(stderr, "%s: not converted into %zu nodes\n", Path.Name, static_cast<size_t>(Path.Nodes));
      return 1;
    }
    benchmark::RegisterBenchmark((std::string("ConvertTextToDevicePath/ours/") + Path.Name).c_str(),
                                 [Path](benchmark::State &State) { TimeConversion(State, Path.Text, Path.Nodes); });
  }
  for (int Nodes : GrowthNodes) {
    std::u16string Text = LongPath(Nodes);
    if (ConvertedNodes(Text.c_str()) != static_cast<UINTN>(Nodes)) {
      fprintf(stderr, "a path of %d nodes does not convert\n", Nodes);
      return 1;
    }
    benchmark::RegisterBenchmark("ConvertTextToDevicePath/nodes", [Text, Nodes](benchmark::State &State) {
      TimeConversion(State, Text.c_str(), static_cast<UINTN>(Nodes));
    })->Arg(Nodes);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

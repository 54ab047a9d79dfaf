// SPDX-License-Identifier: BSD-2-Clause
// Text device path conversion on the simulator's pool: paths as platforms
// write them, and paths of growing length, whose time per node (reported as
// items per second, one item a node) should not grow with the path.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "devpath/device_path_text.h"
#include "simulator/firmware_simulator.h"
#include "support/pool.h"

namespace {

struct RealisticPath {
  const char *Name;
  const CHAR16 *Text;
  UINTN Nodes;  // without the End node
};

const RealisticPath RealisticPaths[] = {
    {"PCI storage with HD and file",
     u"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/"
     u"HD(1,GPT,0FC67B49-2D5F-4C2E-A0F7-2A9D1C3B4E5F,0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI",
     5},
    {"USB", u"PciRoot(0x0)/Pci(0x14,0x0)/USB(0x3,0x0)/USB(0x1,0x0)/HD(1,MBR,0x12345678,0x800,0x3A000)", 5},
    {"iSCSI",
     u"PciRoot(0x0)/Pci(0x1C,0x0)/Pci(0x0,0x0)/MAC(001122334455,0x1)/"
     u"IPv4(192.168.0.10,TCP,Static,192.168.0.2,192.168.0.1,255.255.255.0)/"
     u"iSCSI(iqn.2001-04.com.example:storage,0x1,0x0,None,None,None,TCP)",
     6},
};

const int GrowthNodes[] = {10, 100, 1000, 10000};

// PciRoot(0x0) and then Nodes - 1 Pci nodes of varying device and function.
std::u16string LongPath(int Nodes) {
  std::u16string Text = u"PciRoot(0x0)";
  for (int Node = 1; Node < Nodes; ++Node) {
    char Part[32];
    snprintf(Part, sizeof(Part), "/Pci(0x%X,0x%X)", Node % 32, Node % 8);
    Text.append(Part, Part + std::char_traits<char>::length(Part));
  }
  return Text;
}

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

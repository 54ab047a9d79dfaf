// SPDX-License-Identifier: BSD-2-Clause
// The texts the converter benchmarks time: paths as platforms write them, and
// long paths of PCI nodes.
#pragma once

#include <cstdio>
#include <string>

#include "platform/uefi_types.h"

// devpath_bench.cpp converts each Text before timing and exits when the node count differs from
// Nodes, so a change to a text must carry its count along. devpath_baseline_bench.cpp uses the
// Text alone.
struct RealisticPath {
  const char *Name;
  const CHAR16 *Text;
  UINTN Nodes;  // without the End node
};

inline const RealisticPath RealisticPaths[] = {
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
    {"NVMe with shim",
     u"PciRoot(0x0)/Pci(0x1D,0x0)/Pci(0x0,0x0)/NVMe(0x1,00-25-38-5B-71-B0-3C-AE)/"
     u"HD(1,GPT,6A8C1E0B-3F3D-4A8E-9B3C-1E2D3F4A5B6C,0x800,0x100000)/\\EFI\\debian\\shimx64.efi",
     6},
    {"HTTP boot", u"PciRoot(0x0)/Pci(0x3,0x0)/MAC(525400123456,0x1)/IPv4(0.0.0.0,TCP,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)/Uri()",
     5},
    {"serial console", u"PciRoot(0x0)/Pci(0x1F,0x0)/Acpi(PNP0501,0x0)/Uart(115200,8,N,1)/VenPcAnsi()", 5},
    {"built-in application",
     u"Fv(7CB8BDC9-F8EB-4F34-AAEA-3EE4AF6516A1)/FvFile(462CAA21-7614-4503-836E-8AB6F4662331)", 2},
    {"virtio SCSI CD", u"PciRoot(0x0)/Pci(0x4,0x0)/Scsi(0x0,0x0)/CDROM(0x0,0x1A4,0x1F70)", 4},
};

// PciRoot(0x0) and then Nodes - 1 Pci nodes of varying device and function.
inline std::u16string LongPath(int Nodes) {
  std::u16string Text = u"PciRoot(0x0)";
  // The root counts as the first node, so Node starts at 1: LongPath(10) appends nine Pci nodes,
  // and a count of 1 or less gives the root alone.
  for (int Node = 1; Node < Nodes; ++Node) {
    char Part[32];
    // The numbers wrap: node 33 gives /Pci(0x1,0x1). The longest part, /Pci(0x1F,0x7), takes 14
    // characters and a terminator, well inside Part.
    snprintf(Part, sizeof(Part), "/Pci(0x%X,0x%X)", Node % 32, Node % 8);
    // The iterator pair widens each char to a char16_t, which is right because Part holds nothing
    // but ASCII.
    Text.append(Part, Part + std::char_traits<char>::length(Part));
  }
  return Text;
}

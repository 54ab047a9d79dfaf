// SPDX-License-Identifier: BSD-2-Clause
// Host helper of the power-cut campaign: prints where a FAT volume's cluster
// begins in a disk image, in bytes from the image's start, from the volume's
// boot sector, so that the campaign can tell which of QEMU's writes reached a
// file's first cluster. FAT12, FAT16 and FAT32 alike.
// Usage: fat-cluster-offset IMAGE VOLUME_OFFSET CLUSTER
// Exit status: 0 printed, 1 no sound boot sector there or the cluster lies
// outside the volume, 2 usage.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "tools/common/host_text.h"

namespace {

constexpr size_t BootSectorSize = 512;
constexpr UINT64 FirstDataCluster = 2;
constexpr UINT64 DirectoryEntrySize = 32;

// The fields of the BIOS parameter block that place the data region.
struct VolumeGeometry {
  UINT64 BytesPerSector;
  UINT64 SectorsPerCluster;
  UINT64 DataStart;  // sectors from the volume's start
  UINT64 Sectors;    // of the whole volume
};

bool PowerOfTwo(UINT64 Value) { return Value != 0 && (Value & (Value - 1)) == 0; }

// A FAT32 volume keeps zero in the 16-bit sizes and its own in 32 bits.
std::optional<VolumeGeometry> GeometryOf(const UINT8 *Sector) {
  if (Sector[510] != 0x55 || Sector[511] != 0xAA) return std::nullopt;
  VolumeGeometry Geometry = {};
  Geometry.BytesPerSector = ReadLittleEndian(Sector + 11, 2);
  Geometry.SectorsPerCluster = Sector[13];
  UINT64 Reserved = ReadLittleEndian(Sector + 14, 2);
  UINT64 Fats = Sector[16];
  UINT64 RootEntries = ReadLittleEndian(Sector + 17, 2);
  UINT64 FatSectors = ReadLittleEndian(Sector + 22, 2);
  if (FatSectors == 0) FatSectors = ReadLittleEndian(Sector + 36, 4);
  Geometry.Sectors = ReadLittleEndian(Sector + 19, 2);
  if (Geometry.Sectors == 0) Geometry.Sectors = ReadLittleEndian(Sector + 32, 4);
  if (Geometry.BytesPerSector < 512 || Geometry.BytesPerSector > 4096 || !PowerOfTwo(Geometry.BytesPerSector) ||
      !PowerOfTwo(Geometry.SectorsPerCluster) || Reserved == 0 || Fats == 0 || FatSectors == 0) {
    return std::nullopt;
  }
  UINT64 RootSectors = (RootEntries * DirectoryEntrySize + Geometry.BytesPerSector - 1) / Geometry.BytesPerSector;
  Geometry.DataStart = Reserved + Fats * FatSectors + RootSectors;
  return Geometry;
}

std::optional<UINT64> NumberOf(const char *Text) {
  char *End = nullptr;
  unsigned long long Value = std::strtoull(Text, &End, 10);
  if (*Text < '0' || *Text > '9' || *End != 0) return std::nullopt;
  return Value;
}

int Fail(const std::string &Why) {
  std::fprintf(stderr, "fat-cluster-offset: %s\n", Why.c_str());
  return 1;
}

}  // namespace

int main(int Count, char **Arguments) {
  std::optional<UINT64> VolumeOffset = Count == 4 ? NumberOf(Arguments[2]) : std::nullopt;
  std::optional<UINT64> Cluster = Count == 4 ? NumberOf(Arguments[3]) : std::nullopt;
  if (!VolumeOffset || !Cluster) {
    std::fprintf(stderr, "usage: fat-cluster-offset IMAGE VOLUME_OFFSET CLUSTER\n");
    return 2;
  }
  std::ifstream Image(Arguments[1], std::ios::binary);
  UINT8 BootSector[BootSectorSize];
  if (!Image.seekg(static_cast<std::streamoff>(*VolumeOffset)) ||
      !Image.read(reinterpret_cast<char *>(BootSector), sizeof(BootSector))) {
    return Fail(std::string(Arguments[1]) + ": no boot sector at byte " + Arguments[2]);
  }
  std::optional<VolumeGeometry> Geometry = GeometryOf(BootSector);
  if (!Geometry) return Fail(std::string(Arguments[1]) + ": no FAT boot sector at byte " + Arguments[2]);
  if (*Cluster < FirstDataCluster) return Fail("cluster " + std::to_string(*Cluster) + " holds no data");
  // Compared before multiplying, so that no cluster number can wrap around.
  UINT64 Clusters = Geometry->Sectors > Geometry->DataStart
                        ? (Geometry->Sectors - Geometry->DataStart) / Geometry->SectorsPerCluster
                        : 0;
  if (*Cluster - FirstDataCluster >= Clusters) {
    return Fail("cluster " + std::to_string(*Cluster) + " lies beyond the volume's end");
  }
  UINT64 First = Geometry->DataStart + (*Cluster - FirstDataCluster) * Geometry->SectorsPerCluster;
  std::printf("%llu\n", static_cast<unsigned long long>(*VolumeOffset + First * Geometry->BytesPerSector));
  return 0;
}

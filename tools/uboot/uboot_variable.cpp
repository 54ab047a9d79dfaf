// SPDX-License-Identifier: BSD-2-Clause
// Host tool of the U-Boot test: finds one variable under CapsuleVariableGuid
// in the ubootefi.var file that U-Boot keeps on the EFI system partition and
// writes its data to OUTPUT; or, with --write, makes a new such file that
// holds the variables of efivarfs files (NAME-GUID: the attributes, then the
// data), as the kernel would have handed them to the firmware.
// Usage: uboot-variable VARFILE NAME OUTPUT
//        uboot-variable --write VARFILE EFIVARFS_FILE...
// Exit status: 0 found or written, 3 not in the file, 1 the file is not a
// sound variable store (or an efivarfs file not one of CapsuleVariableGuid),
// 2 usage.
//
// The file's layout, as U-Boot 2023.01 writes it (little-endian):
//   0  UINT64 zero            8  "UbEfiVa" and the byte 1
//  16  UINT32 bytes in use   20  UINT32 CRC-32 of bytes 24 up to the bytes in use
//  24  entries, each 8-byte aligned: UINT32 data size, UINT32 attributes,
//      UINT64 time, the vendor GUID, the UTF-16 name with its NUL, the data.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "include/capsule_file_store/formats.h"

namespace {

constexpr size_t HeaderSize = 24;
constexpr size_t EntryHeadSize = 32;  // size, attributes, time, GUID
constexpr char Magic[] = "UbEfiVa\x01";
constexpr uint8_t CapsuleVariableGuid[] = CAPSULE_VARIABLE_GUID_BYTES;
constexpr char GuidSuffix[] = "-" CAPSULE_VARIABLE_GUID_TEXT;
constexpr size_t EntryAlignment = 8;

uint32_t Read32(const std::vector<uint8_t> &Bytes, size_t Offset) {
  return Bytes[Offset] | Bytes[Offset + 1] << 8 | Bytes[Offset + 2] << 16 | uint32_t(Bytes[Offset + 3]) << 24;
}

uint32_t Crc32(const uint8_t *Bytes, size_t Size) {
  uint32_t Crc = 0xFFFFFFFF;
  for (size_t Index = 0; Index < Size; ++Index) {
    Crc ^= Bytes[Index];
    for (int Bit = 0; Bit < 8; ++Bit) Crc = (Crc >> 1) ^ (0xEDB88320 & (0 - (Crc & 1)));
  }
  return ~Crc;
}

// The name's characters up to its NUL, each narrowed to a byte; empty when
// no NUL lies before End.
bool ReadName(const std::vector<uint8_t> &Bytes, size_t Offset, size_t End, std::string &Name, size_t &After) {
  Name.clear();
  for (; Offset + 2 <= End; Offset += 2) {
    uint16_t Character = Bytes[Offset] | Bytes[Offset + 1] << 8;
    if (Character == 0) {
      After = Offset + 2;
      return true;
    }
    Name.push_back(Character < 0x80 ? char(Character) : '?');
  }
  return false;
}

int Fail(const char *File, const char *Why) {
  std::fprintf(stderr, "uboot-variable: %s: %s\n", File, Why);
  return 1;
}

bool ReadFile(const char *File, std::vector<uint8_t> &Bytes) {
  std::ifstream Input(File, std::ios::binary);
  if (!Input) return false;
  Bytes.assign(std::istreambuf_iterator<char>(Input), std::istreambuf_iterator<char>());
  return true;
}

void Append32(std::vector<uint8_t> &Bytes, uint32_t Value) {
  for (int Index = 0; Index < 4; ++Index) Bytes.push_back(uint8_t(Value >> (8 * Index)));
}

void Put32(std::vector<uint8_t> &Bytes, size_t Offset, uint32_t Value) {
  for (int Index = 0; Index < 4; ++Index) Bytes[Offset + Index] = uint8_t(Value >> (8 * Index));
}

// Appends the entry of the variable in efivarfs file Path; false when its
// name is not NAME-GUID of CapsuleVariableGuid or it lacks the attributes.
bool AppendEntry(std::vector<uint8_t> &Store, const std::string &Path) {
  std::string Name = Path.substr(Path.rfind('/') + 1);
  size_t SuffixSize = sizeof(GuidSuffix) - 1;
  std::vector<uint8_t> Variable;
  if (Name.size() <= SuffixSize || Name.compare(Name.size() - SuffixSize, SuffixSize, GuidSuffix) != 0 ||
      !ReadFile(Path.c_str(), Variable) || Variable.size() < 4) {
    return false;
  }
  Name.resize(Name.size() - SuffixSize);
  Append32(Store, uint32_t(Variable.size() - 4));
  Store.insert(Store.end(), Variable.begin(), Variable.begin() + 4);  // the attributes
  Store.insert(Store.end(), 8, 0);                                    // no time
  Store.insert(Store.end(), std::begin(CapsuleVariableGuid), std::end(CapsuleVariableGuid));
  for (char Character : Name) Store.insert(Store.end(), {uint8_t(Character), 0});
  Store.insert(Store.end(), {0, 0});
  Store.insert(Store.end(), Variable.begin() + 4, Variable.end());
  Store.resize((Store.size() + EntryAlignment - 1) / EntryAlignment * EntryAlignment, 0);
  return true;
}

int WriteStore(const char *File, char **Paths, int PathCount) {
  std::vector<uint8_t> Store(HeaderSize, 0);
  std::memcpy(Store.data() + 8, Magic, 8);
  for (int Index = 0; Index < PathCount; ++Index) {
    if (!AppendEntry(Store, Paths[Index])) return Fail(Paths[Index], "not an efivarfs file of CapsuleVariableGuid");
  }
  Put32(Store, 16, uint32_t(Store.size()));
  Put32(Store, 20, Crc32(Store.data() + HeaderSize, Store.size() - HeaderSize));
  std::FILE *Output = std::fopen(File, "wb");
  if (Output == nullptr || std::fwrite(Store.data(), 1, Store.size(), Output) != Store.size() ||
      std::fclose(Output) != 0) {
    std::perror(File);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int Count, char **Arguments) {
  if (Count >= 3 && std::strcmp(Arguments[1], "--write") == 0)
    return WriteStore(Arguments[2], Arguments + 3, Count - 3);
  if (Count != 4) {
    std::fprintf(stderr,
                 "usage: uboot-variable VARFILE NAME OUTPUT\n       uboot-variable --write VARFILE EFIVARFS_FILE...\n");
    return 2;
  }
  const char *File = Arguments[1];
  std::vector<uint8_t> Bytes;
  if (!ReadFile(File, Bytes)) return Fail(File, "cannot be read");

  if (Bytes.size() < HeaderSize || std::memcmp(Bytes.data() + 8, Magic, 8) != 0) return Fail(File, "no store header");
  size_t InUse = Read32(Bytes, 16);
  if (InUse < HeaderSize || InUse > Bytes.size()) return Fail(File, "bytes in use lie outside the file");
  if (Crc32(Bytes.data() + HeaderSize, InUse - HeaderSize) != Read32(Bytes, 20)) return Fail(File, "CRC mismatch");

  for (size_t Offset = HeaderSize; Offset < InUse;) {
    if (InUse - Offset < EntryHeadSize) return Fail(File, "entry header cut short");
    size_t DataSize = Read32(Bytes, Offset);
    std::string Name;
    size_t DataStart = 0;
    if (!ReadName(Bytes, Offset + EntryHeadSize, InUse, Name, DataStart)) return Fail(File, "name without NUL");
    if (InUse - DataStart < DataSize) return Fail(File, "data cut short");
    bool SameVendor = std::memcmp(Bytes.data() + Offset + 16, CapsuleVariableGuid, sizeof(CapsuleVariableGuid)) == 0;
    if (SameVendor && Name == Arguments[2]) {
      std::FILE *Output = std::fopen(Arguments[3], "wb");
      if (Output == nullptr || std::fwrite(Bytes.data() + DataStart, 1, DataSize, Output) != DataSize ||
          std::fclose(Output) != 0) {
        std::perror(Arguments[3]);
        return 1;
      }
      return 0;
    }
    Offset = (DataStart + DataSize + 7) & ~size_t(7);
  }
  return 3;
}

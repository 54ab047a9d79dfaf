// SPDX-License-Identifier: BSD-2-Clause
#include "tools/common/uboot_variable_store.h"

#include <algorithm>
#include <cstring>

#include "platform/uefi_services.h"
#include "tools/common/host_text.h"

namespace {

constexpr size_t HeaderSize = 24;
constexpr size_t EntryHeadSize = 32;  // data size, attributes, time, vendor
constexpr size_t EntryAlignment = 8;
constexpr UINT8 Magic[] = {'U', 'b', 'E', 'f', 'i', 'V', 'a', 1};

size_t Aligned(size_t Offset) { return (Offset + EntryAlignment - 1) / EntryAlignment * EntryAlignment; }

// Whether an entry is the variable of that vendor and name.
auto Naming(const EFI_GUID &Vendor, const std::u16string &Name) {
  return [&Vendor, &Name](const UbootVariable &Entry) {
    return SameGuid(Entry.Vendor, Vendor) && Entry.Name == Name;
  };
}

void Append(std::vector<UINT8> &Bytes, UINT64 Value, size_t Width) {
  for (size_t Index = 0; Index < Width; ++Index) Bytes.push_back(static_cast<UINT8>(Value >> (8 * Index)));
}

void Put32(std::vector<UINT8> &Bytes, size_t Offset, UINT32 Value) {
  for (size_t Index = 0; Index < 4; ++Index) Bytes[Offset + Index] = static_cast<UINT8>(Value >> (8 * Index));
}

std::string At(size_t Offset, const std::string &What) { return "at byte " + std::to_string(Offset) + ": " + What; }

bool AllZero(const std::vector<UINT8> &Bytes, size_t Begin, size_t End) {
  for (size_t Index = Begin; Index < End; ++Index) {
    if (Bytes[Index] != 0) return false;
  }
  return true;
}

size_t EntrySize(const UbootVariable &Entry) {
  return Aligned(EntryHeadSize + 2 * (Entry.Name.size() + 1) + Entry.Data.size());
}

std::string CheckAttributes(UINT32 Attributes) {
  if ((Attributes & ~UbootKnownAttributes) != 0) return "attributes " + HexNumber(Attributes, 8) + " hold unknown bits";
  if ((Attributes & UbootNonVolatile) == 0) return "attributes " + HexNumber(Attributes, 8) + " are not non-volatile";
  return "";
}

// Reads the entry at Offset into Variable and moves Offset past it.
std::string ReadEntry(const std::vector<UINT8> &Bytes, size_t End, size_t &Offset, UbootVariable *Variable) {
  const size_t Start = Offset;
  if (End - Offset < EntryHeadSize) return At(Start, "entry header cut short");
  size_t DataSize = ReadLittleEndian(&Bytes[Offset], 4);
  Variable->Attributes = static_cast<UINT32>(ReadLittleEndian(&Bytes[Offset + 4], 4));
  Variable->Time = ReadLittleEndian(&Bytes[Offset + 8], 8);
  std::memcpy(&Variable->Vendor, &Bytes[Offset + 16], sizeof(EFI_GUID));
  std::string Wrong = CheckAttributes(Variable->Attributes);
  if (!Wrong.empty()) return At(Start, Wrong);
  Offset += EntryHeadSize;
  Variable->Name.clear();
  for (;; Offset += 2) {
    if (End - Offset < 2) return At(Start, "name without its NUL");
    char16_t Character = static_cast<char16_t>(ReadLittleEndian(&Bytes[Offset], 2));
    if (Character == 0) break;
    Variable->Name.push_back(Character);
  }
  Offset += 2;
  if (Variable->Name.empty()) return At(Start, "empty name");
  if (End - Offset < DataSize) return At(Start, "data cut short");
  Variable->Data.assign(Bytes.begin() + Offset, Bytes.begin() + Offset + DataSize);
  Offset += DataSize;
  size_t Next = Aligned(Offset);
  if (Next > End || !AllZero(Bytes, Offset, Next)) return At(Start, "entry not padded with zeros to a multiple of 8");
  Offset = Next;
  return "";
}

}  // namespace

UINT32 UbootStoreCrc32(const UINT8 *Bytes, size_t Size) {
  UINT32 Crc = 0xFFFFFFFF;
  for (size_t Index = 0; Index < Size; ++Index) {
    Crc ^= Bytes[Index];
    for (int Bit = 0; Bit < 8; ++Bit) Crc = (Crc >> 1) ^ (0xEDB88320 & (0 - (Crc & 1)));
  }
  return ~Crc;
}

std::string UbootVariableStore::Read(const std::vector<UINT8> &Bytes) {
  Entries.clear();
  if (Bytes.size() < HeaderSize) return "shorter than the store header (" + std::to_string(Bytes.size()) + " bytes)";
  if (ReadLittleEndian(Bytes.data(), 8) != 0 || std::memcmp(&Bytes[8], Magic, sizeof(Magic)) != 0) {
    return "no store header (\"UbEfiVa\", version 1)";
  }
  size_t InUse = ReadLittleEndian(&Bytes[16], 4);
  if (InUse != Bytes.size()) {
    return "the header says " + std::to_string(InUse) + " bytes in use, the file holds " +
           std::to_string(Bytes.size());
  }
  if (UbootStoreCrc32(&Bytes[HeaderSize], InUse - HeaderSize) != ReadLittleEndian(&Bytes[20], 4)) {
    return "CRC mismatch";
  }
  for (size_t Offset = HeaderSize; Offset < InUse;) {
    size_t Start = Offset;
    UbootVariable Variable;
    std::string Wrong = ReadEntry(Bytes, InUse, Offset, &Variable);
    if (Wrong.empty() && Find(Variable.Vendor, Variable.Name) != nullptr) Wrong = At(Start, "a second entry of one variable");
    if (!Wrong.empty()) {
      Entries.clear();
      return Wrong;
    }
    Entries.push_back(std::move(Variable));
  }
  return "";
}

const UbootVariable *UbootVariableStore::Find(const EFI_GUID &Vendor, const std::u16string &Name) const {
  auto Entry = std::find_if(Entries.begin(), Entries.end(), Naming(Vendor, Name));
  return Entry == Entries.end() ? nullptr : &*Entry;
}

std::string UbootVariableStore::Set(const EFI_GUID &Vendor, const std::u16string &Name, UINT32 Attributes,
                                    const std::vector<UINT8> &Data) {
  std::string Wrong = CheckAttributes(Attributes);
  if (!Wrong.empty()) return Wrong;
  if (Name.empty() || Name.find(u'\0') != std::u16string::npos) return "a variable name must be neither empty nor hold a NUL";
  auto Entry = std::find_if(Entries.begin(), Entries.end(), Naming(Vendor, Name));
  if (Entry != Entries.end() && Entry->Attributes != Attributes) {
    return "the variable has the attributes " + HexNumber(Entry->Attributes, 8) + ", not " +
           HexNumber(Attributes, 8);
  }
  UbootVariable Changed = {Vendor, Name, Attributes, 0, Data};
  size_t Before = Size();
  size_t After = Before + EntrySize(Changed) - (Entry == Entries.end() ? 0 : EntrySize(*Entry));
  if (After > Before && After > UbootStoreLimit) {
    return "the variable file would hold " + std::to_string(After) + " bytes, more than the " +
           std::to_string(UbootStoreLimit) + " that leave U-Boot room for its own variables";
  }
  if (Entry == Entries.end()) {
    Entries.push_back(std::move(Changed));
  } else {
    Entry->Data = Data;
  }
  return "";
}

bool UbootVariableStore::Delete(const EFI_GUID &Vendor, const std::u16string &Name) {
  auto Entry = std::find_if(Entries.begin(), Entries.end(), Naming(Vendor, Name));
  if (Entry == Entries.end()) return false;
  Entries.erase(Entry);
  return true;
}

size_t UbootVariableStore::Size() const {
  size_t Total = HeaderSize;
  for (const UbootVariable &Entry : Entries) Total += EntrySize(Entry);
  return Total;
}

std::vector<UINT8> UbootVariableStore::Bytes() const {
  std::vector<UINT8> Bytes(HeaderSize, 0);
  std::memcpy(&Bytes[8], Magic, sizeof(Magic));
  for (const UbootVariable &Entry : Entries) {
    Append(Bytes, Entry.Data.size(), 4);
    Append(Bytes, Entry.Attributes, 4);
    Append(Bytes, Entry.Time, 8);
    const UINT8 *Vendor = reinterpret_cast<const UINT8 *>(&Entry.Vendor);
    Bytes.insert(Bytes.end(), Vendor, Vendor + sizeof(EFI_GUID));
    for (char16_t Character : Entry.Name) Append(Bytes, Character, 2);
    Append(Bytes, 0, 2);
    Bytes.insert(Bytes.end(), Entry.Data.begin(), Entry.Data.end());
    Bytes.resize(Aligned(Bytes.size()), 0);
  }
  Put32(Bytes, 16, static_cast<UINT32>(Bytes.size()));
  Put32(Bytes, 20, UbootStoreCrc32(&Bytes[HeaderSize], Bytes.size() - HeaderSize));
  return Bytes;
}

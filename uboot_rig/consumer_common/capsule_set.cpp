// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/consumer_common/capsule_set.h"

#pragma GCC poison std

namespace {

constexpr UINT64 SeedSpread = 0x9E3779B97F4A7C15ULL;  // keeps the capsules of one seed apart

UINT64 NextState(UINT64 State) {
  State ^= State << 13;
  State ^= State >> 7;
  State ^= State << 17;
  return State;
}

}  // namespace

VOID StartCapsule(CapsuleByteSource &Source, UINT64 Seed, UINTN Index, UINT32 Size) {
  EFI_CAPSULE_HEADER Header = {TestCapsuleGuid, sizeof(EFI_CAPSULE_HEADER), 0, Size};
  const UINT8 *HeaderBytes = reinterpret_cast<const UINT8 *>(&Header);
  for (UINTN Offset = 0; Offset < sizeof(Header); ++Offset) Source.Header[Offset] = HeaderBytes[Offset];
  Source.Size = Size;
  Source.Position = 0;
  Source.State = Seed ^ ((Index + 1) * SeedSpread);
  if (Source.State == 0) Source.State = SeedSpread;
  Source.Word = 0;
}

UINT8 NextCapsuleByte(CapsuleByteSource &Source) {
  UINT32 Position = Source.Position++;
  if (Position < sizeof(Source.Header)) return Source.Header[Position];
  if ((Position - sizeof(Source.Header)) % sizeof(UINT64) == 0) {
    Source.State = NextState(Source.State);
    Source.Word = Source.State;
  }
  UINT8 Byte = static_cast<UINT8>(Source.Word);
  Source.Word >>= 8;
  return Byte;
}

VOID FillCapsule(UINT8 *Capsule, UINT32 Size, UINT64 Seed, UINTN Index) {
  CapsuleByteSource Source;
  StartCapsule(Source, Seed, Index, Size);
  for (UINT32 Offset = 0; Offset < Size; ++Offset) Capsule[Offset] = NextCapsuleByte(Source);
}

bool CapsuleMatches(const UINT8 *Capsule, UINT32 Size, UINT64 Seed, UINTN Index) {
  CapsuleByteSource Source;
  StartCapsule(Source, Seed, Index, Size);
  for (UINT32 Offset = 0; Offset < Size; ++Offset) {
    if (Capsule[Offset] != NextCapsuleByte(Source)) return false;
  }
  return true;
}

UINT32 Crc32Of(const UINT8 *Bytes, UINT64 Size) {
  UINT32 Crc = 0xFFFFFFFF;
  for (UINT64 Index = 0; Index < Size; ++Index) {
    Crc ^= Bytes[Index];
    for (int Bit = 0; Bit < 8; ++Bit) Crc = (Crc >> 1) ^ (0xEDB88320 & (0 - (Crc & 1)));
  }
  return ~Crc;
}

UINT64 StoredImageSize(const CapsuleSizeList &Capsules) {
  UINT64 Size = Capsules.Count > 1 ? sizeof(CombinedCapsuleHeader) : 0;
  for (UINTN Index = 0; Index < Capsules.Count; ++Index) Size += Capsules.Sizes[Index];
  return Size;
}

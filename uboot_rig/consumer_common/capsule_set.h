// SPDX-License-Identifier: BSD-2-Clause
// The capsules the scenarios stage. Each is an EFI_CAPSULE_HEADER followed by
// bytes drawn from a seed, so the boot after the reset and the host can make
// the same bytes again instead of keeping them. Shared with the host's image
// tool, so it uses nothing but the platform types and the public formats.
#pragma once

#include "include/capsule_file_store/formats.h"
#include "platform/uefi_types.h"

inline constexpr EFI_GUID TestCapsuleGuid = {
    0x6D1C3F0A, 0x47B2, 0x4E9D, {0x9A, 0x61, 0x2E, 0x5B, 0x80, 0xC4, 0x17, 0xD3}};

struct CapsuleSizeList {
  const UINT32 *Sizes;
  UINTN Count;
};

template <UINTN N>
constexpr CapsuleSizeList SizeList(const UINT32 (&Sizes)[N]) {
  return {Sizes, N};
}

// The bytes of one capsule, in order: its header, then the drawn bytes.
struct CapsuleByteSource {
  UINT8 Header[sizeof(EFI_CAPSULE_HEADER)];
  UINT32 Size;
  UINT32 Position;
  UINT64 State;
  UINT64 Word;  // the drawn bytes not yet handed out, lowest first
};

// Capsule Index of the set drawn from Seed, Size bytes long (at least a header).
VOID StartCapsule(CapsuleByteSource &Source, UINT64 Seed, UINTN Index, UINT32 Size);
UINT8 NextCapsuleByte(CapsuleByteSource &Source);

VOID FillCapsule(UINT8 *Capsule, UINT32 Size, UINT64 Seed, UINTN Index);
bool CapsuleMatches(const UINT8 *Capsule, UINT32 Size, UINT64 Seed, UINTN Index);

// The CRC-32 of ISO-HDLC (zlib's, gzip's) of Size bytes, by which the host
// tells capsules apart that the consumer cannot make again.
UINT32 Crc32Of(const UINT8 *Bytes, UINT64 Size);

// Bytes of the file that stores the set: the capsules, behind a combined
// header when there are several.
UINT64 StoredImageSize(const CapsuleSizeList &Capsules);

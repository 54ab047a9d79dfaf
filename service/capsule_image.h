// SPDX-License-Identifier: BSD-2-Clause
// The capsule file's image as bytes: laying capsules out into one image and
// walking an image read back. No firmware call and no allocation, so that
// the service, the host tools and OS-side tools judge an image alike.
#pragma once

#include "include/capsule_file_store/formats.h"
#include "platform/uefi_types.h"

constexpr UINT32 CombinedCapsuleSignature = COMBINED_CAPSULE_SIGNATURE;
constexpr UINTN MaximumCapsuleCount = CAPSULE_FILE_MAX_CAPSULES;

// A capsule's CapsuleImageSize, from a header at any byte offset.
UINT32 CapsuleSize(const EFI_CAPSULE_HEADER *Capsule);

// Checks a list of capsules to lay out and measures the image they make: the
// capsule alone, or the capsules behind a CombinedCapsuleHeader when there
// are several or the one begins "LSPC" (it would read back as a combined
// image otherwise).
//   EFI_SUCCESS            *ImageSize set
//   EFI_INVALID_PARAMETER  a null list or entry, no capsules, more than 255
//                          (the header's count byte would lose some), or a
//                          capsule smaller than its header (it could not be
//                          listed again)
EFI_STATUS MeasureCapsuleImage(EFI_CAPSULE_HEADER *const *CapsuleList, UINTN CapsuleCount, UINT64 *ImageSize);

// Lays a list that MeasureCapsuleImage accepts out in Buffer: *Size bytes on
// entry, the image's size on return.
//   EFI_OUT_OF_RESOURCES  the image does not fit; *Size is then unchanged
EFI_STATUS LayOutCapsuleImage(EFI_CAPSULE_HEADER *const *CapsuleList, UINTN CapsuleCount, UINT8 *Buffer, UINTN *Size);

// Lays out only what comes before the first capsule, the combined header or
// nothing, for a writer that copies the capsules behind it piece by piece:
// *Size bytes on entry, the head's size on return. The list need hold only
// the capsules' headers.
//   EFI_OUT_OF_RESOURCES  the head does not fit; *Size is then unchanged
EFI_STATUS LayOutCapsuleImageHead(EFI_CAPSULE_HEADER *const *CapsuleList, UINTN CapsuleCount, UINT8 *Buffer,
                                  UINTN *Size);

// Why a walk stopped before the last capsule the image declares.
enum class CapsuleImageFault : UINT8 {
  None,
  CombinedHeaderCutShort,    // begins "LSPC" but is shorter than the combined header
  CapsuleHeaderCutShort,     // a capsule's header reaches past the end
  CapsuleSmallerThanHeader,  // a CapsuleImageSize too small to hold the header
  CapsuleCutShort,           // a CapsuleImageSize reaching past the end
};

// A walk over an image's capsules, in file order.
struct CapsuleWalk {
  const UINT8 *Image;
  UINTN ImageSize;
  BOOLEAN Combined;     // begins "LSPC"
  UINT8 Version;        // of the combined header
  UINTN DeclaredCount;  // the combined header's count, else 1
  UINTN Walked;         // capsules passed so far
  UINTN Offset;         // where the next capsule starts; after the last, the end of the capsules
  CapsuleImageFault Fault;
};

// Reads the image's combined header, if any, and stands before the first capsule.
VOID StartCapsuleWalk(const UINT8 *Image, UINTN ImageSize, CapsuleWalk *Walk);

// Passes the next capsule when its header and all its CapsuleImageSize bytes
// lie within the image: TRUE with its offset. FALSE after the last declared
// capsule, or at a fault, which Walk->Fault names; Walk->Offset then stays
// at the capsule at fault.
bool NextCapsule(CapsuleWalk *Walk, UINTN *Offset);

// Walks the whole image. Bytes behind the last capsule are ignored.
//   EFI_SUCCESS           every declared capsule lies within; *CapsuleCount set
//   EFI_VOLUME_CORRUPTED  one does not, or the combined header is cut short
EFI_STATUS JudgeCapsuleImage(const UINT8 *Image, UINTN ImageSize, UINTN *CapsuleCount);

/*
 * Turns the bytes of a capsule file into a listing: what its combined header declares, the
 * capsules found, and a sentence on what stopped the walk, if anything did. Capsules found before
 * a fault stay in the listing.
 */
#include "tools/capsule_file/capsule_listing.h"

#include <cstring>

#include "service/capsule_image.h"
#include "tools/common/host_text.h"

namespace {

// The order of the tests matters: the size is read from the capsule's header, so a header that is
// cut short must return first. Capsules are numbered from 1, so with Walked at 2 the text names
// capsule 3.
std::string FaultText(const CapsuleWalk &Walk) {
  if (Walk.Fault == CapsuleImageFault::CombinedHeaderCutShort) {
    return "the \"LSPC\" header needs " + std::to_string(sizeof(CombinedCapsuleHeader)) + " bytes, the file has " +
           std::to_string(Walk.ImageSize);
  }
  std::string Capsule = "capsule " + std::to_string(Walk.Walked + 1) + " at offset " + HexNumber(Walk.Offset, 1);
  if (Walk.Fault == CapsuleImageFault::CapsuleHeaderCutShort) {
    return Capsule + ": its header reaches past the end of the file";
  }
  std::string Size = HexNumber(CapsuleSize(reinterpret_cast<const EFI_CAPSULE_HEADER *>(Walk.Image + Walk.Offset)), 1);
  if (Walk.Fault == CapsuleImageFault::CapsuleSmallerThanHeader) {
    return Capsule + ": its size " + Size + " is smaller than its header";
  }
  return Capsule + ": its size " + Size + " reaches past the end of the file";
}

}  // namespace

CapsuleListing ListCapsules(const std::vector<UINT8> &File) {
  CapsuleWalk Walk;
  StartCapsuleWalk(File.data(), File.size(), &Walk);
  CapsuleListing Listing{};
  Listing.Combined = Walk.Combined;
  Listing.Version = Walk.Version;
  Listing.DeclaredCount = Walk.DeclaredCount;
  UINTN Offset = 0;
  while (NextCapsule(&Walk, &Offset)) {
    const EFI_CAPSULE_HEADER *Header = reinterpret_cast<const EFI_CAPSULE_HEADER *>(File.data() + Offset);
    ListedCapsule Capsule{Offset, CapsuleSize(Header), {}};
    memcpy(&Capsule.Guid, File.data() + Offset + offsetof(EFI_CAPSULE_HEADER, CapsuleGuid), sizeof(EFI_GUID));
    Listing.Capsules.push_back(Capsule);
  }
  if (Walk.Fault != CapsuleImageFault::None) Listing.Fault = FaultText(Walk);
  // Counted from where the walk stopped: a 100-byte file whose walk ends at offset 80 has 20
  // trailing bytes.
  Listing.TrailingBytes = File.size() - Walk.Offset;
  return Listing;
}

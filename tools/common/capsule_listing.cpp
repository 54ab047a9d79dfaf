// SPDX-License-Identifier: BSD-2-Clause
#include "tools/common/capsule_listing.h"

#include <algorithm>
#include <cstring>

#include "service/capsule_image.h"
#include "tools/common/host_text.h"
#include "tools/common/json_text.h"

namespace {

// Call it only for a walk that stopped with a fault: the last return takes whatever the earlier
// tests leave over.
std::string FaultText(const CapsuleWalk &Walk) {
  if (Walk.Fault == CapsuleImageFault::CombinedHeaderCutShort) {
    return "the \"LSPC\" header needs " + std::to_string(sizeof(CombinedCapsuleHeader)) + " bytes, the file has " +
           std::to_string(Walk.ImageSize);
  }
  // Walked counts the capsules already passed, so after 2 of them the faulty one is capsule 3.
  std::string Capsule = "capsule " + std::to_string(Walk.Walked + 1) + " at offset " + HexNumber(Walk.Offset, 1);
  if (Walk.Fault == CapsuleImageFault::CapsuleHeaderCutShort) {
    return Capsule + ": its header reaches past the end of the file";
  }
  // The size field may be read only now that a header cut short is ruled out; earlier it could lie
  // beyond the file's end.
  std::string Size = HexNumber(CapsuleSize(reinterpret_cast<const EFI_CAPSULE_HEADER *>(Walk.Image + Walk.Offset)), 1);
  if (Walk.Fault == CapsuleImageFault::CapsuleSmallerThanHeader) {
    return Capsule + ": its size " + Size + " is smaller than its header";
  }
  return Capsule + ": its size " + Size + " reaches past the end of the file";
}

}  // namespace

CapsuleListing ListCapsules(const std::vector<UINT8> &File) {
  return ListCapsules(File.data(), File.size(), [](size_t, size_t) {});
}

CapsuleListing ListCapsules(const UINT8 *Image, size_t Size, const ImageLoader &Load) {
  CapsuleWalk Walk;
  Load(0, std::min(Size, sizeof(CombinedCapsuleHeader)));
  StartCapsuleWalk(Image, Size, &Walk);
  CapsuleListing Listing{};
  Listing.Combined = Walk.Combined;
  Listing.Version = Walk.Version;
  Listing.DeclaredCount = Walk.DeclaredCount;
  for (UINTN Offset = 0;;) {
    Load(Walk.Offset, std::min(Size - Walk.Offset, sizeof(EFI_CAPSULE_HEADER)));
    if (!NextCapsule(&Walk, &Offset)) break;
    const EFI_CAPSULE_HEADER *Header = reinterpret_cast<const EFI_CAPSULE_HEADER *>(Image + Offset);
    ListedCapsule Capsule{Offset, CapsuleSize(Header), {}};
    memcpy(&Capsule.Guid, Image + Offset + offsetof(EFI_CAPSULE_HEADER, CapsuleGuid), sizeof(EFI_GUID));
    Listing.Capsules.push_back(Capsule);
  }
  if (Walk.Fault != CapsuleImageFault::None) Listing.Fault = FaultText(Walk);
  Listing.TrailingBytes = Size - Walk.Offset;
  return Listing;
}

std::string CapsulesJson(const CapsuleListing &Listing) {
  std::vector<std::string> Capsules;
  for (const ListedCapsule &Capsule : Listing.Capsules) {
    Capsules.push_back(JsonObject()
                           .Number("offset", Capsule.Offset)
                           .Number("size", Capsule.Size)
                           .Text("guid", GuidText(Capsule.Guid))
                           .Close());
  }
  return JsonArray(Capsules);
}

std::vector<std::string> DescribeListing(const CapsuleListing &Listing) {
  std::vector<std::string> Lines;
  if (Listing.Combined) {
    Lines.push_back("layout: combined, \"LSPC\" header version " + std::to_string(Listing.Version) + ", " +
                    CountOf(Listing.DeclaredCount, "capsule"));
  } else {
    Lines.push_back("layout: single capsule");
  }
  for (size_t Index = 0; Index < Listing.Capsules.size(); ++Index) {
    const ListedCapsule &Capsule = Listing.Capsules[Index];
    Lines.push_back("capsule " + std::to_string(Index + 1) + ": offset " + HexNumber(Capsule.Offset, 1) + ", size " +
                    HexNumber(Capsule.Size, 1) + ", GUID " + GuidText(Capsule.Guid));
  }
  if (!Listing.Fault.empty()) Lines.push_back("fault: " + Listing.Fault);
  if (Listing.Fault.empty() && Listing.TrailingBytes != 0) {
    Lines.push_back("note: " + std::to_string(Listing.TrailingBytes) +
                    " bytes after the last capsule, which the driver ignores");
  }
  return Lines;
}

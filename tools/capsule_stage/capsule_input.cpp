// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/capsule_input.h"

#include <fcntl.h>

#include "service/capsule_image.h"

namespace {

std::string CheckCapsule(const std::string &Path, const std::vector<UINT8> &Bytes) {
  if (Bytes.size() < sizeof(EFI_CAPSULE_HEADER)) {
    return "capsule " + Path + " holds " + std::to_string(Bytes.size()) + " bytes, fewer than the " +
           std::to_string(sizeof(EFI_CAPSULE_HEADER)) + " of a capsule header";
  }
  UINT32 Declared = CapsuleSize(reinterpret_cast<const EFI_CAPSULE_HEADER *>(Bytes.data()));
  if (Declared != Bytes.size()) {
    return "capsule " + Path + " holds " + std::to_string(Bytes.size()) + " bytes, but its CapsuleImageSize is " +
           std::to_string(Declared);
  }
  return "";
}

}  // namespace

std::string BuildCapsuleImage(SystemCalls &Os, const std::vector<std::string> &Paths, std::vector<UINT8> *Image) {
  if (Paths.size() > MaximumCapsuleCount) {
    return std::to_string(Paths.size()) + " capsules given; a capsule file holds at most " +
           std::to_string(MaximumCapsuleCount);
  }
  std::vector<std::vector<UINT8>> Capsules(Paths.size());
  std::vector<EFI_CAPSULE_HEADER *> List;
  for (size_t Index = 0; Index < Paths.size(); ++Index) {
    std::string Failure =
        ReadRegularFile(Os, AT_FDCWD, Paths[Index], "capsule " + Paths[Index], true, &Capsules[Index]);
    if (Failure.empty()) Failure = CheckCapsule(Paths[Index], Capsules[Index]);
    if (!Failure.empty()) return Failure;
    List.push_back(reinterpret_cast<EFI_CAPSULE_HEADER *>(Capsules[Index].data()));
  }
  UINT64 Size = 0;
  EFI_STATUS Status = MeasureCapsuleImage(List.data(), List.size(), &Size);
  if (!EFI_ERROR(Status)) {
    Image->resize(Size);
    UINTN Placed = Image->size();
    Status = LayOutCapsuleImage(List.data(), List.size(), Image->data(), &Placed);
  }
  if (EFI_ERROR(Status)) return "the driver's capsule image code refuses the capsules";
  return "";
}

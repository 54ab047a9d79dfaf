// Host tool of the U-Boot test: writes the capsule file that a scenario's
// first boot must leave on the disk, from the same scenario table and capsule
// generator as the test consumer, and prints its size.
// Usage: capsule-image SCENARIO OUTPUT
#include <cstdio>
#include <cstring>
#include <vector>

#include "firmware/test_consumer/scenarios.h"
#include "service/capsule_image.h"

namespace {

// The scenario's capsules laid out as SaveCapsules lays them out.
EFI_STATUS StoredImage(const Scenario &Row, std::vector<UINT8> *Image) {
  const CapsuleSizeList &Capsules = Row.Capsules;
  std::vector<std::vector<UINT8>> Made(Capsules.Count);
  std::vector<EFI_CAPSULE_HEADER *> List;
  for (UINTN Index = 0; Index < Capsules.Count; ++Index) {
    Made[Index].resize(Capsules.Sizes[Index]);
    FillCapsule(Made[Index].data(), Capsules.Sizes[Index], Row.Seed, Index);
    List.push_back(reinterpret_cast<EFI_CAPSULE_HEADER *>(Made[Index].data()));
  }
  UINT64 Size = 0;
  EFI_STATUS Status = MeasureCapsuleImage(List.data(), List.size(), &Size);
  if (EFI_ERROR(Status)) return Status;
  Image->resize(Size);
  UINTN Placed = Image->size();
  return LayOutCapsuleImage(List.data(), List.size(), Image->data(), &Placed);
}

}  // namespace

int main(int Count, char **Arguments) {
  if (Count != 3) {
    std::fprintf(stderr, "usage: capsule-image SCENARIO OUTPUT\n");
    return 2;
  }
  const Scenario *Row = FindScenario(Arguments[1], std::strlen(Arguments[1]));
  if (Row == nullptr) {
    std::fprintf(stderr, "capsule-image: no scenario named %s\n", Arguments[1]);
    return 2;
  }
  std::vector<UINT8> Image;
  if (EFI_ERROR(StoredImage(*Row, &Image))) {
    std::fprintf(stderr, "capsule-image: the driver's capsule image code refuses the capsules of %s\n", Arguments[1]);
    return 1;
  }
  if (Image.size() != StoredImageSize(Row->Capsules)) {
    std::fprintf(stderr, "capsule-image: image size disagrees with StoredImageSize\n");
    return 1;
  }
  std::FILE *Output = std::fopen(Arguments[2], "wb");
  if (Output == nullptr || std::fwrite(Image.data(), 1, Image.size(), Output) != Image.size() ||
      std::fclose(Output) != 0) {
    std::perror(Arguments[2]);
    return 1;
  }
  std::printf("%zu\n", Image.size());
  return 0;
}

// Host tool of the U-Boot test: writes the capsule file that a scenario's
// first boot must leave on the disk, from the same scenario table and capsule
// generator as the test consumer, and prints its size.
// Usage: capsule-image SCENARIO OUTPUT
#include <cstdio>
#include <cstring>
#include <vector>

#include "firmware/test_consumer/scenarios.h"

namespace {

// The file's layout: one capsule alone, or several behind a combined header.
std::vector<UINT8> StoredImage(const Scenario &Row) {
  std::vector<UINT8> Image;
  const CapsuleSizeList &Capsules = Row.Capsules;
  if (Capsules.Count > 1) {
    CombinedCapsuleHeader Header = {COMBINED_CAPSULE_SIGNATURE, COMBINED_CAPSULE_VERSION,
                                    static_cast<UINT8>(Capsules.Count), {}};
    const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(&Header);
    Image.assign(Bytes, Bytes + sizeof(Header));
  }
  for (UINTN Index = 0; Index < Capsules.Count; ++Index) {
    size_t Start = Image.size();
    Image.resize(Start + Capsules.Sizes[Index]);
    FillCapsule(Image.data() + Start, Capsules.Sizes[Index], Row.Seed, Index);
  }
  return Image;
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
  std::vector<UINT8> Image = StoredImage(*Row);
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

// SPDX-License-Identifier: BSD-2-Clause
// Host helper of the U-Boot scenarios: writes the capsule file that a
// scenario's first boot must leave on the disk, from the same scenario table
// and capsule generator as the test consumer, and prints its size; or, with
// --capsules, the scenario's capsules one to a file, for a host-side staging.
// Usage: expected-capsule-files SCENARIO OUTPUT
//        expected-capsule-files --capsules SCENARIO FOLDER   (prints the files' paths)
#include "service/capsule_image.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "uboot_rig/test_consumer/scenarios.h"

namespace {

std::vector<std::vector<UINT8>> MadeCapsules(const Scenario &Row) {
  const CapsuleSizeList &Capsules = Row.Capsules;
  std::vector<std::vector<UINT8>> Made(Capsules.Count);
  for (UINTN Index = 0; Index < Capsules.Count; ++Index) {
    Made[Index].resize(Capsules.Sizes[Index]);
    FillCapsule(Made[Index].data(), Capsules.Sizes[Index], Row.Seed, Index);
  }
  return Made;
}

// The scenario's capsules laid out as SaveCapsules lays them out.
EFI_STATUS StoredImage(const Scenario &Row, std::vector<UINT8> *Image) {
  std::vector<std::vector<UINT8>> Made = MadeCapsules(Row);
  std::vector<EFI_CAPSULE_HEADER *> List;
  for (std::vector<UINT8> &Capsule : Made) List.push_back(reinterpret_cast<EFI_CAPSULE_HEADER *>(Capsule.data()));
  UINT64 Size = 0;
  EFI_STATUS Status = MeasureCapsuleImage(List.data(), List.size(), &Size);
  if (EFI_ERROR(Status)) return Status;
  Image->resize(Size);
  UINTN Placed = Image->size();
  return LayOutCapsuleImage(List.data(), List.size(), Image->data(), &Placed);
}

bool WriteFile(const std::string &Path, const std::vector<UINT8> &Bytes) {
  std::FILE *Output = std::fopen(Path.c_str(), "wb");
  if (Output != nullptr && std::fwrite(Bytes.data(), 1, Bytes.size(), Output) == Bytes.size() &&
      std::fclose(Output) == 0) {
    return true;
  }
  std::perror(Path.c_str());
  return false;
}

int WriteCapsules(const Scenario &Row, const std::string &Folder) {
  std::vector<std::vector<UINT8>> Made = MadeCapsules(Row);
  for (size_t Index = 0; Index < Made.size(); ++Index) {
    std::string Path = Folder + "/capsule-" + std::to_string(Index + 1) + ".bin";
    if (!WriteFile(Path, Made[Index])) return 1;
    std::printf("%s\n", Path.c_str());
  }
  return 0;
}

int WriteImage(const Scenario &Row, const std::string &Path) {
  std::vector<UINT8> Image;
  if (EFI_ERROR(StoredImage(Row, &Image))) {
    std::fprintf(stderr, "expected-capsule-files: the driver's capsule image code refuses the capsules of %s\n", Row.Name);
    return 1;
  }
  if (Image.size() != StoredImageSize(Row.Capsules)) {
    std::fprintf(stderr, "expected-capsule-files: image size disagrees with StoredImageSize\n");
    return 1;
  }
  if (!WriteFile(Path, Image)) return 1;
  std::printf("%zu\n", Image.size());
  return 0;
}

}  // namespace

int main(int Count, char **Arguments) {
  bool Capsules = Count == 4 && std::strcmp(Arguments[1], "--capsules") == 0;
  if (Count != 3 && !Capsules) {
    std::fprintf(stderr,
                 "usage: expected-capsule-files SCENARIO OUTPUT\n"
                 "       expected-capsule-files --capsules SCENARIO FOLDER\n");
    return 2;
  }
  const char *Name = Arguments[Count - 2];
  const Scenario *Row = FindScenario(Name, std::strlen(Name));
  if (Row == nullptr) {
    std::fprintf(stderr, "expected-capsule-files: no scenario named %s\n", Name);
    return 2;
  }
  return Capsules ? WriteCapsules(*Row, Arguments[3]) : WriteImage(*Row, Arguments[2]);
}

// SPDX-License-Identifier: BSD-2-Clause
// ConvertTextToDevicePath on arbitrary UCS-2 text. A converted path must pass
// CheckDevicePath and be the only block left; a refusal leaves no path and no
// block; the text is never changed. The same text is then converted again
// with one of its allocations failing, which must refuse cleanly.
#include <cstring>

#include "devpath/text_to_device_path.h"
#include "fuzz/fuzz_support.h"
#include "simulator/firmware_simulator.h"
#include "support/pool.h"

namespace {

bool RefusalStatus(EFI_STATUS Status) {
  return Status == EFI_INVALID_PARAMETER || Status == EFI_BAD_BUFFER_SIZE || Status == EFI_OUT_OF_RESOURCES;
}

// Converts Text, checks the result and releases it; returns the status.
EFI_STATUS ConvertAndCheck(FirmwareSimulator &Sim, const ExactText &Text, const std::vector<CHAR16> &Original) {
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  EFI_STATUS Status = ConvertTextToDevicePath(Text.Get(), &Path);
  FUZZ_CHECK(Original.empty() || memcmp(Text.Get(), Original.data(), Original.size() * sizeof(CHAR16)) == 0);
  FUZZ_CHECK(Text.Get()[Text.Size()] == 0);
  if (Status == EFI_SUCCESS) {
    FUZZ_CHECK(Path != nullptr);
    FUZZ_CHECK(CheckDevicePath(Path));
    UINTN Size = MeasureDevicePath(Path);
    FUZZ_CHECK(Size >= EndNodeLength);
    const auto &Blocks = Sim.Pool().LiveBlocks();
    FUZZ_CHECK(Blocks.size() == 1 && Blocks.begin()->first == Path);
    FUZZ_CHECK(Blocks.begin()->second.Size >= Size);
    FUZZ_CHECK(Blocks.begin()->second.Type == EfiBootServicesData);
    FreeBuffer(Path);
  } else {
    FUZZ_CHECK(RefusalStatus(Status));
    FUZZ_CHECK(Path == nullptr);
  }
  FUZZ_CHECK(Sim.Pool().LiveBlocks().empty());
  FUZZ_CHECK(Sim.Faults().empty());
  return Status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInput Input(Data, Size);
  UINT8 Selector = Input.Byte();  // which allocation fails in the second run
  std::vector<CHAR16> Characters = Input.Characters(true);
  ExactText Text(Characters);

  FirmwareSimulator Sim;
  EFI_STATUS Status = ConvertAndCheck(Sim, Text, Characters);
  if (Characters.empty() || Characters[0] == 0) FUZZ_CHECK(Status == EFI_INVALID_PARAMETER);
  UINTN Attempts = Sim.Pool().AllocationAttempts();
  if (Attempts == 0) return 0;

  Sim.Pool().FailAllocation(1 + Selector % Attempts);
  EFI_STATUS Failed = ConvertAndCheck(Sim, Text, Characters);
  FUZZ_CHECK(Failed == EFI_OUT_OF_RESOURCES || (EFI_ERROR(Status) && Failed == Status));
  return 0;
}

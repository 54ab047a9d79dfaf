// SPDX-License-Identifier: BSD-2-Clause
// CopyMemory and ZeroMemory against memmove and memset. The input picks a
// length of up to 16 KiB and two offsets in one buffer, so that the ranges
// overlap either way or lie apart at any alignment, on every path the
// routines take. The string instructions are not instrumented, so the whole
// buffer, bytes outside the ranges included, is compared afterwards.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "support/memory.h"

namespace {

constexpr size_t LongestRange = 16 * 1024;  // past the paths' thresholds of 1 and 2 KiB
constexpr size_t Room = 8192;               // beside the range, for the offsets

void FuzzCopy(size_t Length, size_t From, size_t To) {
  std::vector<UINT8> Ours(Length + Room);
  for (size_t Index = 0; Index < Ours.size(); ++Index) Ours[Index] = static_cast<UINT8>(Index * 31 + Index / 509);
  std::vector<UINT8> Peer = Ours;
  FUZZ_CHECK(CopyMemory(Ours.data() + To, Ours.data() + From, Length) == Ours.data() + To);
  memmove(Peer.data() + To, Peer.data() + From, Length);
  FUZZ_CHECK(Ours == Peer);
}

void FuzzZero(size_t Length, size_t At) {
  std::vector<UINT8> Ours(Length + Room, 0xA5);
  std::vector<UINT8> Peer = Ours;
  FUZZ_CHECK(ZeroMemory(Ours.data() + At, Length) == Ours.data() + At);
  memset(Peer.data() + At, 0, Length);
  FUZZ_CHECK(Ours == Peer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInput Input(Data, Size);
  size_t Length = Input.Word() % (LongestRange + 1);
  size_t From = Input.Word() % Room, To = Input.Word() % Room;
  FuzzCopy(Length, From, To);
  FuzzZero(Length, To);
  return 0;
}

// SPDX-License-Identifier: BSD-2-Clause
// Linux's calls, with the largest read any of them asked for: a check that
// the tool reads files in bounded pieces.
#pragma once

#include <algorithm>

#include "tools/capsule_stage/system_calls.h"

class MeasuredSystem : public LinuxSystemCalls {
 public:
  int Read(int Fd, void *Buffer, size_t Size, size_t *Done) override {
    Largest = std::max(Largest, Size);
    return LinuxSystemCalls::Read(Fd, Buffer, Size, Done);
  }

  size_t Largest = 0;
};

// SPDX-License-Identifier: BSD-2-Clause
// Whether the processor reports fast string operations, as CPUID answers,
// which needs no privilege. Apart from the string instructions themselves so
// that a test can stand in for the processor's answer, and from what the
// answer means (fast_strings_cpuid.cpp) so that known answers test that.
#include "support/fast_strings.h"

namespace {

struct CpuidResult {
  UINT32 Eax, Ebx, Ecx, Edx;
};

CpuidResult Cpuid(UINT32 Leaf) {
  CpuidResult Result;
  __asm__ volatile("cpuid" : "=a"(Result.Eax), "=b"(Result.Ebx), "=c"(Result.Ecx), "=d"(Result.Edx)
                   : "a"(Leaf), "c"(0));
  return Result;
}

}  // namespace

BOOLEAN ProcessorReportsFastStrings() {
  // Asked of a processor without it, the feature leaf answers with the values
  // of another; the highest leaf tells.
  UINT32 HighestLeaf = Cpuid(0).Eax;
  CpuidResult Features = Cpuid(CpuidFeatureLeaf);
  return CpuidReportsFastStrings(HighestLeaf, Features.Ebx, Features.Edx);
}

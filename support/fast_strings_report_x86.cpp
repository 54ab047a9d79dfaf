// Whether the processor reports fast string operations, from CPUID, which
// needs no privilege. Apart from the string instructions themselves so that a
// test can stand in for the processor's answer.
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

constexpr UINT32 FeatureLeaf = 7;                  // structured extended features, subleaf 0
constexpr UINT32 EnhancedRepMovsbStosb = 1u << 9;  // ERMS, in EBX
constexpr UINT32 FastShortRepMovsb = 1u << 4;      // FSRM, in EDX

}  // namespace

BOOLEAN ProcessorReportsFastStrings() {
  if (Cpuid(0).Eax < FeatureLeaf) return FALSE;
  CpuidResult Features = Cpuid(FeatureLeaf);
  return (Features.Ebx & EnhancedRepMovsbStosb) != 0 || (Features.Edx & FastShortRepMovsb) != 0 ? TRUE : FALSE;
}

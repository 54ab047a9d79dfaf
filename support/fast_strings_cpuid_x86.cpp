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

bool ReadFastStrings() {
  if (Cpuid(0).Eax < FeatureLeaf) return false;
  CpuidResult Features = Cpuid(FeatureLeaf);
  return (Features.Ebx & EnhancedRepMovsbStosb) != 0 || (Features.Edx & FastShortRepMovsb) != 0;
}

// Filled on first use: the core has no constructors. A CPUID exit costs a
// virtual machine a microsecond or more, too much for every copy. A call at a
// higher TPL that interrupts the first one only writes the same value again.
enum : UINT8 { NotRead, Absent, Present };
volatile UINT8 FastStringsState = NotRead;

}  // namespace

BOOLEAN HasFastStrings() {
  UINT8 State = FastStringsState;
  if (State == NotRead) {
    State = ReadFastStrings() ? Present : Absent;
    FastStringsState = State;
  }
  return State == Present ? TRUE : FALSE;
}

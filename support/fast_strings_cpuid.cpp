// SPDX-License-Identifier: BSD-2-Clause
// What CPUID's answers say of fast string operations: only arithmetic on the
// answers, so it builds for every processor and known answers test it on any.
#include "support/fast_strings.h"

namespace {

constexpr UINT32 EnhancedRepMovsbStosb = 1u << 9;  // ERMS, in EBX
constexpr UINT32 FastShortRepMovsb = 1u << 4;      // FSRM, in EDX

}  // namespace

BOOLEAN CpuidReportsFastStrings(UINT32 HighestLeaf, UINT32 FeatureEbx, UINT32 FeatureEdx) {
  if (HighestLeaf < CpuidFeatureLeaf) return FALSE;
  return (FeatureEbx & EnhancedRepMovsbStosb) != 0 || (FeatureEdx & FastShortRepMovsb) != 0 ? TRUE : FALSE;
}

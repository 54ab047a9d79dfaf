// SPDX-License-Identifier: BSD-2-Clause
// Known CPUID answers and what they say of fast string operations, on which
// the memory primitives choose the string instructions for long ranges.
#include <gtest/gtest.h>

#include "support/fast_strings.h"

namespace {

constexpr UINT32 Erms = 1u << 9;  // leaf 7, EBX
constexpr UINT32 Fsrm = 1u << 4;  // leaf 7, EDX

TEST(CpuidReportsFastStrings, ReadsTheFeatureBitsOfLeafSeven) {
  const struct {
    int Line;
    UINT32 HighestLeaf;
    UINT32 Ebx;
    UINT32 Edx;
    BOOLEAN Fast;
  } Cases[] = {
      {__LINE__, 7, Erms, 0, TRUE},
      {__LINE__, 7, 0, Fsrm, TRUE},
      {__LINE__, 7, Erms, Fsrm, TRUE},
      {__LINE__, 7, 0, 0, FALSE},
      {__LINE__, 7, ~Erms, ~Fsrm, FALSE},  // every other feature
      {__LINE__, 7, Fsrm, Erms, FALSE},    // each bit in the other register
      // Without leaf 7, its registers hold another leaf's values.
      {__LINE__, 6, Erms, Fsrm, FALSE},
      {__LINE__, 0, ~0u, ~0u, FALSE},
      {__LINE__, 0x20, Erms, 0, TRUE},
      // The benchmarks' AMD EPYC machine (family 26): both.
      {__LINE__, 0x1C, 0xF1BF07AB, 0x8C000110, TRUE},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    EXPECT_EQ(CpuidReportsFastStrings(Case.HighestLeaf, Case.Ebx, Case.Edx), Case.Fast);
  }
}

}  // namespace

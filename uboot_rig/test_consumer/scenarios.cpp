// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/test_consumer/scenarios.h"

#include "uboot_rig/consumer_common/row_names.h"

#pragma GCC poison std

// Walks the table in order and returns the first match, which the header's static_assert on
// distinct names makes unambiguous.
const Scenario *FindScenario(const CHAR8 *Name, UINTN Length) {
  for (const Scenario &Row : Scenarios) {
    if (RowNameIs(Row.Name, Name, Length)) return &Row;
  }
  return nullptr;
}

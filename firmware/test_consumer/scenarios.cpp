// SPDX-License-Identifier: BSD-2-Clause
#include "firmware/test_consumer/scenarios.h"

#include "firmware/test_consumer/row_names.h"

#pragma GCC poison std

// Compares names exactly, so a mere prefix finds nothing; the returned row is static and needs no
// freeing.
const Scenario *FindScenario(const CHAR8 *Name, UINTN Length) {
  for (const Scenario &Row : Scenarios) {
    if (RowNameIs(Row.Name, Name, Length)) return &Row;
  }
  return nullptr;
}

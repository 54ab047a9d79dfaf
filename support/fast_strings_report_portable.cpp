// SPDX-License-Identifier: BSD-2-Clause
// A processor without string instructions reports no fast strings. Apart from
// the loops so that a test can stand in for the answer, as for x86-64.
#include "support/fast_strings.h"

BOOLEAN ProcessorReportsFastStrings() { return FALSE; }

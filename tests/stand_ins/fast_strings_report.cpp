// SPDX-License-Identifier: BSD-2-Clause
// Stands in for the processor's answer about fast strings, so that the memory
// tests take both paths on any processor. Each test program that links it
// sets FAST_STRINGS_ANSWER to TRUE or FALSE.
#include "support/fast_strings.h"

BOOLEAN ProcessorReportsFastStrings() { return FAST_STRINGS_ANSWER; }

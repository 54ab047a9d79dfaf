// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage's command line: the words after the program's name, the
// command they choose and its exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/capsule_stage/system_calls.h"

int RunCapsuleStage(SystemCalls &Os, const std::vector<std::string> &Words, std::ostream &Out, std::ostream &Err);

// SPDX-License-Identifier: BSD-2-Clause
// capsule-file's command line: the words after the program's name, what it
// prints and its exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

int RunCapsuleFile(const std::vector<std::string> &Words, std::ostream &Out, std::ostream &Err);

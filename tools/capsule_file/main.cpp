// SPDX-License-Identifier: BSD-2-Clause
// capsule-file: lists the capsules of a capsule file, or decodes a
// "CapsuleUpdateDataHDD" record, each judged by the driver's own checks;
// capsule-file --help tells how.
#include <iostream>

#include "tools/capsule_file/capsule_file_command.h"

int main(int Count, char **Arguments) {
  return RunCapsuleFile(std::vector<std::string>(Arguments + 1, Arguments + Count), std::cout, std::cerr);
}

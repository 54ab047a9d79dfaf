// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage: stages capsules from a running Linux for CapsuleFileStore.efi
// to retrieve at the next boot; capsule-stage --help tells how.
#include <iostream>

#include "tools/capsule_stage/command_line.h"

int main(int Count, char **Arguments) {
  LinuxSystemCalls Os;
  return RunCapsuleStage(Os, std::vector<std::string>(Arguments + 1, Arguments + Count), std::cout, std::cerr);
}

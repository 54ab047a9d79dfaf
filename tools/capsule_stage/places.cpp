// SPDX-License-Identifier: BSD-2-Clause
// The two folders every command works in, and what a refusal prints.
#include "tools/capsule_stage/commands.h"
#include "tools/capsule_stage/esp_folder.h"

int Refuse(std::ostream &Err, const std::string &Why) {
  Err << "capsule-stage: " << Why << "\n";
  return ExitRefused;
}

std::string OpenPlaces(SystemCalls &Os, const Places &Where, Folder *Esp, Folder *Efivars) {
  std::string Failure = OpenEsp(Os, Where.Esp, Where.Force, Esp);
  if (!Failure.empty()) return Failure;
  int Error = OpenFolder(Os, Where.Efivars, Efivars);
  if (Error == 0) return "";
  return StepFailure("opening the efivars folder " + Where.Efivars, Error) +
         " (efivarfs, where a system started through UEFI mounts it at /sys/firmware/efi/efivars)";
}

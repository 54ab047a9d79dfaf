// SPDX-License-Identifier: BSD-2-Clause
// The two folders every command works in, the lock that serialises the
// runs on them, and what a refusal prints.
#include <linux/magic.h>

#include <cerrno>

#include "tools/capsule_stage/commands.h"
#include "tools/capsule_stage/esp_folder.h"
#include "tools/common/host_text.h"

namespace {

constexpr const char *EfivarfsPlace =
    "efivarfs, where a system started through UEFI mounts it at /sys/firmware/efi/efivars";

std::string OpenEfivars(SystemCalls &Os, const std::string &Path, bool Force, Folder *Efivars) {
  int Error = OpenFolder(Os, Path, Efivars);
  if (Error != 0) return StepFailure("opening the efivars folder " + Path, Error) + " (" + EfivarfsPlace + ")";
  Error = Os.FileSystemType(Efivars->Handle.Fd, &Efivars->FileSystem);
  if (Error != 0) return StepFailure("reading the file system type of " + Path, Error);
  if (Force || Efivars->FileSystem == static_cast<long>(EFIVARFS_MAGIC)) return "";
  return Path + " is not efivarfs (its file system type is " +
         HexNumber(static_cast<unsigned long>(Efivars->FileSystem), 8) + "); expected " + EfivarfsPlace +
         "; --force uses the folder all the same";
}

}  // namespace

int Refuse(std::ostream &Err, const std::string &Why) {
  Err << "capsule-stage: " << Why << "\n";
  return ExitRefused;
}

std::string OpenPlaces(SystemCalls &Os, const Options &Chosen, Folder *Esp, Folder *Efivars) {
  std::string Failure = OpenEsp(Os, Chosen.Esp, Chosen.Force, Esp);
  return Failure.empty() ? OpenEfivars(Os, Chosen.Efivars, Chosen.Force, Efivars) : Failure;
}

std::string LockVariables(SystemCalls &Os, const Folder &Efivars, bool Exclusive, std::ostream &Err) {
  int Error = Os.Lock(Efivars.Handle.Fd, Exclusive, false);
  if (Error == EWOULDBLOCK) {
    Err << "capsule-stage: waiting for another capsule-stage to finish\n";
    Error = Os.Lock(Efivars.Handle.Fd, Exclusive, true);
  }
  return Error == 0 ? "" : StepFailure("locking " + Efivars.Path, Error);
}

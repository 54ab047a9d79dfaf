// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/esp_folder.h"

#include <linux/magic.h>

namespace {

constexpr const char *MountPoints[] = {"/efi", "/boot/efi", "/boot"};

bool OnFat(SystemCalls &Os, const Folder &Opened) {
  long Magic = 0;
  return Os.FileSystemType(Opened.Handle.Fd, &Magic) == 0 && Magic == MSDOS_SUPER_MAGIC;
}

bool HoldsEfiFolder(SystemCalls &Os, const Folder &Opened) {
  struct stat Status {};
  return Os.StatAt(Opened.Handle.Fd, "EFI", &Status) == 0 && S_ISDIR(Status.st_mode);
}

}  // namespace

std::string OpenEsp(SystemCalls &Os, const std::string &Named, bool Force, Folder *Esp) {
  if (!Named.empty()) {
    int Error = OpenFolder(Os, Named, Esp);
    if (Error != 0) return StepFailure("opening the ESP folder " + Named, Error);
    if (Force || OnFat(Os, *Esp)) return "";
    return Named + " is not on a FAT file system, which the firmware may not read; --force uses it all the same";
  }
  for (const char *Candidate : MountPoints) {
    if (OpenFolder(Os, Candidate, Esp) == 0 && OnFat(Os, *Esp) && HoldsEfiFolder(Os, *Esp)) return "";
  }
  return "found no ESP: none of /efi, /boot/efi or /boot is a FAT file system holding an EFI folder; name the ESP "
         "with --esp";
}

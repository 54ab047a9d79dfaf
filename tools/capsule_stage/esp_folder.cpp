// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/esp_folder.h"

#include <linux/magic.h>

namespace {

constexpr const char *MountPoints[] = {"/efi", "/boot/efi", "/boot"};

bool OnFat(SystemCalls &Os, Folder *Opened) {
  return Os.FileSystemType(Opened->Handle.Fd, &Opened->FileSystem) == 0 && Opened->FileSystem == MSDOS_SUPER_MAGIC;
}

// The root of a mounted file system lies on another device than its parent,
// or is its own parent ("/").
bool IsVolumeRoot(SystemCalls &Os, const Folder &Opened) {
  struct stat Self {}, Parent {};
  if (Os.Stat(Opened.Handle.Fd, &Self) != 0 || Os.StatAt(Opened.Handle.Fd, "..", &Parent) != 0) return false;
  return Self.st_dev != Parent.st_dev || Self.st_ino == Parent.st_ino;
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
    if (Force) return "";
    if (!OnFat(Os, Esp)) {
      return Named + " is not on a FAT file system, which the firmware may not read; --force uses it all the same";
    }
    if (!IsVolumeRoot(Os, *Esp)) {
      return Named + " is not the root of its file system, where the firmware looks for the file; name the folder "
                     "the ESP is mounted at, or --force uses this one all the same";
    }
    return "";
  }
  for (const char *Candidate : MountPoints) {
    if (OpenFolder(Os, Candidate, Esp) == 0 && OnFat(Os, Esp) && IsVolumeRoot(Os, *Esp) && HoldsEfiFolder(Os, *Esp)) {
      return "";
    }
  }
  return "found no ESP: none of /efi, /boot/efi or /boot is the root of a FAT file system holding an EFI folder; "
         "name the ESP with --esp";
}

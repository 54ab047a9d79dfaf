// SPDX-License-Identifier: BSD-2-Clause
#include "tests/tools/stand_in_system.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

// Passes system calls on to the real Linux ones inside a scratch folder, while logging them,
// injecting failures and imitating FAT volumes, efivarfs and immutable files. Calls go through
// Enter, which records them and may return an error to report. Paths maps each open descriptor to
// the path the tool believes it opened, and the imitated properties are decided from that path.
// Cleared holds the files whose immutable flag has been lifted.
std::string Parent(const std::string &Path) { return Path.substr(0, Path.rfind('/')); }

// The added slash keeps "/efi2" from counting as inside "/efi".
bool Within(const std::string &Path, const std::string &Folder) {
  return Path == Folder || Path.rfind(Folder + "/", 0) == 0;
}

// The tool names ".." to find a folder's parent.
std::string Resolved(const std::string &Path) {
  // Only a final "/.." is resolved: "/efi/EFI/.." gives "/efi", and "/efi/.." gives "/".
  size_t Up = Path.rfind("/..");
  if (Up == std::string::npos || Up + 3 != Path.size()) return Path;
  std::string Folder = Parent(Path.substr(0, Up));
  return Folder.empty() ? "/" : Folder;
}

}  // namespace

// Takes a call as logged: writes fail as on a full disk, other calls as on a faulty device.
int SweepError(const std::string &Call) { return Call.rfind("Write ", 0) == 0 ? ENOSPC : EIO; }

// Returns the error to inject, or 0 to go on. The call is logged first, so Calls.size() is its
// number counted from 1: with KillBefore at 3, the process ends with the third call logged, and a
// KillBefore of 0 never matches. A failure set by number wins over one set by the logged text.
// Clearing Calls restarts the numbering.
int StandInSystem::Enter(const std::string &Call, const std::string &Path) {
  if (Yield) std::this_thread::yield();
  Calls.push_back(Call + " " + Path);
  // Nothing after this: no destructor, no buffered output, as after a kill.
  if (Calls.size() == KillBefore) _exit(KilledStatus);
  auto Failure = Failures.find(Calls.size());
  if (Failure != Failures.end()) return Failure->second;
  auto Failing = FailingCalls.find(Calls.back());
  return Failing == FailingCalls.end() ? 0 : Failing->second;
}

// With AT_FDCWD the name is already a full path; otherwise it is joined to the path remembered for
// the folder's descriptor, or to "?" if none is known.
std::string StandInSystem::PathIn(int Directory, const std::string &Name) const {
  if (Directory == AT_FDCWD) return Name;
  auto Held = Paths.find(Directory);
  return (Held == Paths.end() ? std::string("?") : Held->second) + "/" + Name;
}

// Covers files directly in an immutable folder, not those in its subfolders.
bool StandInSystem::IsImmutable(const std::string &Path) const {
  return ImmutableFolders.count(Parent(Path)) != 0 && Cleared.count(Path) == 0;
}

std::string StandInSystem::FatVolumeOf(const std::string &Path) const {
  std::string Found;  // the innermost: a volume may be mounted inside another
  for (const std::string &Volume : FatFolders) {
    if (Within(Path, Volume) && Volume.size() > Found.size()) Found = Volume;
  }
  return Found;
}

bool StandInSystem::InEfivarfs(const std::string &Path) const {
  return EfivarfsFolders.count(Path) != 0 || EfivarfsFolders.count(Parent(Path)) != 0;
}

void StandInSystem::MarkDevice(const std::string &Path, struct stat *Status) const {
  std::string Volume = FatVolumeOf(Resolved(Path));
  if (Volume.empty()) return;
  // Gives each volume its own device number by its position, the first being 0xFA7000, so that a
  // mount boundary shows although all the folders share one disk.
  Status->st_dev = 0xFA7000 + std::distance(FatFolders.begin(), FatFolders.find(Volume));
}

int StandInSystem::Open(int Directory, const std::string &Name, int Flags, int *Fd) {
  *Fd = -1;
  std::string Path = PathIn(Directory, Name);
  if (int Error = Enter("Open", Path)) return Error;
  // Root is added only to full paths; a name relative to a descriptor is already inside the
  // scratch folder.
  const std::string Real = Directory == AT_FDCWD ? Root + Name : Name;
  struct stat Status {};
  // Must come before the real open, which may create the file. The qualified call goes round
  // Enter, so it is not logged.
  bool Existed = LinuxSystemCalls::StatAt(Directory, Real, &Status) == 0;
  bool Writing = (Flags & (O_WRONLY | O_RDWR | O_TRUNC)) != 0;
  if (Writing && ReadOnlyFolders.count(Parent(Path)) != 0) return EROFS;
  // An immutable folder still accepts new files; only existing ones refuse writing.
  if (Writing && Existed && IsImmutable(Path)) return EPERM;
  int Error = LinuxSystemCalls::Open(Directory, Real, Flags, Fd);
  if (Error != 0) return Error;
  Paths[*Fd] = Path;
  // A file just created counts as immutable again, even if an earlier one of that name had its
  // flag cleared. The descriptor opened here can still write.
  if (!Existed) Cleared.erase(Path);
  return 0;
}

int StandInSystem::Read(int Fd, void *Buffer, size_t Size, size_t *Done) {
  *Done = 0;
  if (int Error = Enter("Read", Paths[Fd])) return Error;
  return LinuxSystemCalls::Read(Fd, Buffer, Size, Done);
}

int StandInSystem::Seek(int Fd, uint64_t Offset) {
  if (int Error = Enter("Seek", Paths[Fd])) return Error;
  return LinuxSystemCalls::Seek(Fd, Offset);
}

int StandInSystem::Write(int Fd, const void *Bytes, size_t Size, size_t *Done) {
  *Done = 0;
  if (int Error = Enter("Write", Paths[Fd])) return Error;
  // efivarfs stores a variable whole or not at all, and replaces what it held.
  bool Whole = InEfivarfs(Paths[Fd]) || ImmutableFolders.count(Parent(Paths[Fd])) != 0;
  // Without the truncation, a shorter value would keep the tail of the longer one before it.
  if (InEfivarfs(Paths[Fd]) && ftruncate(Fd, 0) != 0) return errno;
  // Elsewhere a write stops at WriteLimit, so callers must loop: with a limit of 100, 250 bytes
  // take three calls.
  return LinuxSystemCalls::Write(Fd, Bytes, Whole || Size < WriteLimit ? Size : WriteLimit, Done);
}

int StandInSystem::Flush(int Fd) {
  if (int Error = Enter("Flush", Paths[Fd])) return Error;
  return LinuxSystemCalls::Flush(Fd);
}

int StandInSystem::Close(int Fd) {
  // Copied before the entry is erased, since the log still needs it and the next open may reuse
  // the number.
  std::string Path = Paths[Fd];
  Paths.erase(Fd);
  // The descriptor goes even when close reports a failure.
  int Error = LinuxSystemCalls::Close(Fd);
  // Unlike in the other calls, Enter comes after the real work, so a kill or failure set here
  // finds the descriptor already closed.
  int Injected = Enter("Close", Path);
  return Injected != 0 ? Injected : Error;
}

int StandInSystem::Rename(int Directory, const std::string &From, const std::string &To) {
  if (int Error = Enter("Rename", PathIn(Directory, From) + " " + To)) return Error;
  if (ReadOnlyFolders.count(Parent(PathIn(Directory, From))) != 0) return EROFS;
  // Replacing an immutable target is refused just like moving an immutable source.
  if (IsImmutable(PathIn(Directory, From)) || IsImmutable(PathIn(Directory, To))) return EPERM;
  int Error = LinuxSystemCalls::Rename(Directory, From, To);
  // An open file goes by its new name from now on.
  for (auto &Open : Paths) {
    if (Error == 0 && Open.second == PathIn(Directory, From)) Open.second = PathIn(Directory, To);
  }
  return Error;
}

int StandInSystem::Unlink(int Directory, const std::string &Name) {
  std::string Path = PathIn(Directory, Name);
  if (int Error = Enter("Unlink", Path)) return Error;
  if (ReadOnlyFolders.count(Parent(Path)) != 0) return EROFS;
  if (IsImmutable(Path)) return EPERM;
  int Error = LinuxSystemCalls::Unlink(Directory, Name);
  // Forgets the cleared flag, so a later file of the same name starts immutable.
  if (Error == 0) Cleared.erase(Path);
  return Error;
}

int StandInSystem::Stat(int Fd, struct stat *Status) {
  if (int Error = Enter("Stat", Paths[Fd])) return Error;
  int Error = LinuxSystemCalls::Stat(Fd, Status);
  MarkDevice(Paths[Fd], Status);
  return Error;
}

int StandInSystem::StatAt(int Directory, const std::string &Name, struct stat *Status) {
  std::string Path = PathIn(Directory, Name);
  if (int Error = Enter("StatAt", Path)) return Error;
  int Error = LinuxSystemCalls::StatAt(Directory, Directory == AT_FDCWD ? Root + Name : Name, Status);
  MarkDevice(Path, Status);
  return Error;
}

// The scratch disk's own type is never asked for: paths on a FAT volume report FAT, an efivarfs
// folder itself reports efivarfs, and the rest pass for ext4.
int StandInSystem::FileSystemType(int Fd, long *Magic) {
  *Magic = 0;
  if (int Error = Enter("FileSystemType", Paths[Fd])) return Error;
  *Magic = !FatVolumeOf(Paths[Fd]).empty()      ? MSDOS_SUPER_MAGIC
           : EfivarfsFolders.count(Paths[Fd]) ? static_cast<long>(EFIVARFS_MAGIC)
                                                : EXT4_SUPER_MAGIC;
  return 0;
}

int StandInSystem::MountState(int Fd, uint64_t *Free, uint64_t *BlockSize, bool *ReadOnly) {
  *Free = *BlockSize = 0;
  *ReadOnly = false;
  if (int Error = Enter("MountState", Paths[Fd])) return Error;
  int Error = LinuxSystemCalls::MountState(Fd, Free, BlockSize, ReadOnly);
  auto Set = FreeBytes.find(FatVolumeOf(Paths[Fd]));
  // A volume with a set amount reports that, in units of FatCluster; others keep the disk's real
  // figures.
  if (Set != FreeBytes.end()) *Free = Set->second, *BlockSize = FatCluster;
  *ReadOnly = ReadOnlyFolders.count(Paths[Fd]) != 0;
  return Error;
}

int StandInSystem::ListFolder(int Fd, std::vector<std::string> *Names) {
  Names->clear();
  if (int Error = Enter("ListFolder", Paths[Fd])) return Error;
  return LinuxSystemCalls::ListFolder(Fd, Names);
}

int StandInSystem::Lock(int Fd, bool Exclusive, bool Wait) {
  if (int Error = Enter(Exclusive ? "LockExclusive" : "LockShared", Paths[Fd])) return Error;
  return LinuxSystemCalls::Lock(Fd, Exclusive, Wait);
}

int StandInSystem::GetFlags(int Fd, int *Flags) {
  *Flags = 0;
  if (int Error = Enter("GetFlags", Paths[Fd])) return Error;
  // ENOTTY is how Linux answers on a file system without such flags.
  if (!KeepsFlags) return ENOTTY;
  *Flags = IsImmutable(Paths[Fd]) ? FS_IMMUTABLE_FL : 0;
  return 0;
}

int StandInSystem::SetFlags(int Fd, int Flags) {
  if (int Error = Enter("SetFlags", Paths[Fd])) return Error;
  if (!KeepsFlags) return ENOTTY;
  // Only the bookkeeping changes, since setting the real flag needs a privilege that tests may
  // lack.
  if ((Flags & FS_IMMUTABLE_FL) != 0) {
    Cleared.erase(Paths[Fd]);
  } else {
    Cleared.insert(Paths[Fd]);
  }
  return 0;
}

int StandInSystem::MakeFolder(int Directory, const std::string &Name) {
  if (int Error = Enter("MakeFolder", PathIn(Directory, Name))) return Error;
  return LinuxSystemCalls::MakeFolder(Directory, Directory == AT_FDCWD ? Root + Name : Name);
}

// The constant is midnight UTC, so 23:05:00 adds 82800 + 300 and gives 1715036700.
int64_t StandInSystem::UtcSeconds() { return 1714953600 + Hour * 3600 + Minute * 60 + Second; }

// Reads the same fields as UtcSeconds, so local time here equals UTC.
void StandInSystem::LocalTime(int *HourNow, int *MinuteNow, int *SecondNow) {
  *HourNow = Hour;
  *MinuteNow = Minute;
  *SecondNow = Second;
}

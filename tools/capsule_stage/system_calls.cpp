// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

// The call is made while the argument is evaluated, so errno is still its own. A descriptor of 5
// gives 0; -1 with errno ENOENT gives ENOENT.
int Result(long Value) { return Value < 0 ? errno : 0; }

}  // namespace

int LinuxSystemCalls::Open(int Directory, const std::string &Name, int Flags, int *Fd) {
  *Fd = openat(Directory, Name.c_str(), Flags | O_CLOEXEC, 0644);
  return Result(*Fd);
}

int LinuxSystemCalls::Read(int Fd, void *Buffer, size_t Size, size_t *Done) {
  ssize_t Count = read(Fd, Buffer, Size);
  *Done = Count < 0 ? 0 : static_cast<size_t>(Count);
  // Success with *Done at 0 is the end of the file. An error leaves 0 there as well, so only the
  // returned value tells them apart.
  return Result(Count);
}

int LinuxSystemCalls::Seek(int Fd, uint64_t Offset) {
  return Result(lseek(Fd, static_cast<off_t>(Offset), SEEK_SET));
}

int LinuxSystemCalls::Write(int Fd, const void *Bytes, size_t Size, size_t *Done) {
  ssize_t Count = write(Fd, Bytes, Size);
  *Done = Count < 0 ? 0 : static_cast<size_t>(Count);
  return Result(Count);
}

int LinuxSystemCalls::Flush(int Fd) { return Result(fsync(Fd)); }

int LinuxSystemCalls::Close(int Fd) { return Result(close(Fd)); }

int LinuxSystemCalls::Rename(int Directory, const std::string &From, const std::string &To) {
  return Result(renameat(Directory, From.c_str(), Directory, To.c_str()));
}

int LinuxSystemCalls::Unlink(int Directory, const std::string &Name) {
  return Result(unlinkat(Directory, Name.c_str(), 0));
}

int LinuxSystemCalls::Stat(int Fd, struct stat *Status) { return Result(fstat(Fd, Status)); }

int LinuxSystemCalls::StatAt(int Directory, const std::string &Name, struct stat *Status) {
  return Result(fstatat(Directory, Name.c_str(), Status, AT_SYMLINK_NOFOLLOW));
}

int LinuxSystemCalls::FileSystemType(int Fd, long *Magic) {
  struct statfs Info;
  int Error = Result(fstatfs(Fd, &Info));
  *Magic = Error == 0 ? static_cast<long>(Info.f_type) : 0;
  return Error;
}

int LinuxSystemCalls::MountState(int Fd, uint64_t *FreeBytes, uint64_t *BlockSize, bool *ReadOnly) {
  struct statvfs Info;
  int Error = Result(fstatvfs(Fd, &Info));
  *FreeBytes = Error == 0 ? static_cast<uint64_t>(Info.f_bavail) * Info.f_frsize : 0;
  *BlockSize = Error == 0 ? Info.f_frsize : 0;
  *ReadOnly = Error == 0 && (Info.f_flag & ST_RDONLY) != 0;
  return Error;
}

int LinuxSystemCalls::ListFolder(int Fd, std::vector<std::string> *Names) {
  Names->clear();
  // The stream takes its own descriptor, so that the caller's stays open.
  int Own = fcntl(Fd, F_DUPFD_CLOEXEC, 0);
  if (Own < 0) return errno;
  DIR *Folder = fdopendir(Own);
  if (Folder == nullptr) {
    int Error = errno;
    close(Own);
    return Error;
  }
  rewinddir(Folder);
  int Error = 0;
  for (;;) {
    errno = 0;
    const struct dirent *Entry = readdir(Folder);
    if (Entry == nullptr) {
      Error = errno;
      break;
    }
    std::string Name = Entry->d_name;
    if (Name != "." && Name != "..") Names->push_back(Name);
  }
  closedir(Folder);
  return Error;
}

int LinuxSystemCalls::Lock(int Fd, bool Exclusive, bool Wait) {
  return Result(flock(Fd, (Exclusive ? LOCK_EX : LOCK_SH) | (Wait ? 0 : LOCK_NB)));
}

int LinuxSystemCalls::GetFlags(int Fd, int *Flags) { return Result(ioctl(Fd, FS_IOC_GETFLAGS, Flags)); }

int LinuxSystemCalls::SetFlags(int Fd, int Flags) { return Result(ioctl(Fd, FS_IOC_SETFLAGS, &Flags)); }

int LinuxSystemCalls::MakeFolder(int Directory, const std::string &Name) {
  return Result(mkdirat(Directory, Name.c_str(), 0755));
}

void LinuxSystemCalls::LocalTime(int *Hour, int *Minute, int *Second) {
  time_t Now = time(nullptr);
  // Zeroed, so a conversion that fails yields 00:00:00 and not stray values.
  struct tm Local {};
  localtime_r(&Now, &Local);
  *Hour = Local.tm_hour;
  *Minute = Local.tm_min;
  *Second = Local.tm_sec;
}

int64_t LinuxSystemCalls::UtcSeconds() { return static_cast<int64_t>(time(nullptr)); }

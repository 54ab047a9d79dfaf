// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/system_calls.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

int Result(long Value) { return Value < 0 ? errno : 0; }

}  // namespace

int LinuxSystemCalls::Open(int Directory, const std::string &Name, int Flags, int *Fd) {
  *Fd = openat(Directory, Name.c_str(), Flags | O_CLOEXEC, 0644);
  return Result(*Fd);
}

int LinuxSystemCalls::Read(int Fd, void *Buffer, size_t Size, size_t *Done) {
  ssize_t Count = read(Fd, Buffer, Size);
  *Done = Count < 0 ? 0 : static_cast<size_t>(Count);
  return Result(Count);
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

int LinuxSystemCalls::GetFlags(int Fd, int *Flags) { return Result(ioctl(Fd, FS_IOC_GETFLAGS, Flags)); }

int LinuxSystemCalls::SetFlags(int Fd, int Flags) { return Result(ioctl(Fd, FS_IOC_SETFLAGS, &Flags)); }

void LinuxSystemCalls::LocalTime(int *Hour, int *Minute, int *Second) {
  time_t Now = time(nullptr);
  struct tm Local {};
  localtime_r(&Now, &Local);
  *Hour = Local.tm_hour;
  *Minute = Local.tm_min;
  *Second = Local.tm_sec;
}

// SPDX-License-Identifier: BSD-2-Clause
// Every operating system call capsule-stage makes, behind one interface, so
// that tests can make any one of them fail or stand in for what a test
// machine lacks (a FAT volume, the immutable flag, a fixed clock). Each call
// returns 0 or an errno value.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  // openat(2) with O_CLOEXEC added; a created file gets mode 0644.
  virtual int Open(int Directory, const std::string &Name, int Flags, int *Fd) = 0;
  virtual int Read(int Fd, void *Buffer, size_t Size, size_t *Done) = 0;
  virtual int Seek(int Fd, uint64_t Offset) = 0;  // lseek(2) from the start
  // One write(2): *Done may fall short of Size.
  virtual int Write(int Fd, const void *Bytes, size_t Size, size_t *Done) = 0;
  virtual int Flush(int Fd) = 0;  // fsync(2)
  virtual int Close(int Fd) = 0;
  virtual int Rename(int Directory, const std::string &From, const std::string &To) = 0;
  virtual int Unlink(int Directory, const std::string &Name) = 0;
  virtual int Stat(int Fd, struct stat *Status) = 0;
  // fstatat(2) of a name in Directory, a symbolic link itself not followed.
  virtual int StatAt(int Directory, const std::string &Name, struct stat *Status) = 0;
  virtual int FileSystemType(int Fd, long *Magic) = 0;  // fstatfs(2) f_type
  // fstatvfs(2): the bytes an unprivileged writer may still use, the unit
  // the file system allocates in, and whether it is mounted read-only.
  virtual int MountState(int Fd, uint64_t *FreeBytes, uint64_t *BlockSize, bool *ReadOnly) = 0;
  // The names in a folder, "." and ".." left out.
  virtual int ListFolder(int Fd, std::vector<std::string> *Names) = 0;
  // flock(2): shared or exclusive; without Wait, EWOULDBLOCK when it is held.
  virtual int Lock(int Fd, bool Exclusive, bool Wait) = 0;
  // The inode flags of FS_IOC_GETFLAGS and FS_IOC_SETFLAGS.
  virtual int GetFlags(int Fd, int *Flags) = 0;
  virtual int SetFlags(int Fd, int Flags) = 0;
  virtual int MakeFolder(int Directory, const std::string &Name) = 0;  // mkdirat(2), mode 0755
  virtual void LocalTime(int *Hour, int *Minute, int *Second) = 0;
  virtual int64_t UtcSeconds() = 0;  // since 1970-01-01 00:00 UTC
};

// The calls as Linux makes them.
class LinuxSystemCalls : public SystemCalls {
 public:
  int Open(int Directory, const std::string &Name, int Flags, int *Fd) override;
  int Read(int Fd, void *Buffer, size_t Size, size_t *Done) override;
  int Seek(int Fd, uint64_t Offset) override;
  int Write(int Fd, const void *Bytes, size_t Size, size_t *Done) override;
  int Flush(int Fd) override;
  int Close(int Fd) override;
  int Rename(int Directory, const std::string &From, const std::string &To) override;
  int Unlink(int Directory, const std::string &Name) override;
  int Stat(int Fd, struct stat *Status) override;
  int StatAt(int Directory, const std::string &Name, struct stat *Status) override;
  int FileSystemType(int Fd, long *Magic) override;
  int MountState(int Fd, uint64_t *FreeBytes, uint64_t *BlockSize, bool *ReadOnly) override;
  int ListFolder(int Fd, std::vector<std::string> *Names) override;
  int Lock(int Fd, bool Exclusive, bool Wait) override;
  int GetFlags(int Fd, int *Flags) override;
  int SetFlags(int Fd, int Flags) override;
  int MakeFolder(int Directory, const std::string &Name) override;
  void LocalTime(int *Hour, int *Minute, int *Second) override;
  int64_t UtcSeconds() override;
};

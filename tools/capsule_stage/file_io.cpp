// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/file_io.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t ReadChunk = 1 << 16;

}  // namespace

std::string StepFailure(const std::string &What, int Error) { return What + ": " + strerror(Error); }

int OpenFolder(SystemCalls &Os, const std::string &Path, Folder *Opened) {
  // Fd is about to be overwritten, so the old descriptor must be closed first or it would leak.
  Opened->Handle.Close();
  Opened->Path = Path;
  return Os.Open(AT_FDCWD, Path, O_RDONLY | O_DIRECTORY, &Opened->Handle.Fd);
}

int ReadFully(SystemCalls &Os, int Fd, void *Buffer, size_t Size, size_t *Done) {
  *Done = 0;
  while (*Done < Size) {
    size_t Count = 0;
    int Error = Os.Read(Fd, static_cast<UINT8 *>(Buffer) + *Done, Size - *Done, &Count);
    if (Error != 0) return Error;
    if (Count == 0) break;
    *Done += Count;
  }
  return 0;
}

int WriteAll(SystemCalls &Os, int Fd, const UINT8 *Bytes, size_t Size) {
  for (size_t Written = 0; Written < Size;) {
    size_t Done = 0;
    int Error = Os.Write(Fd, Bytes + Written, Size - Written, &Done);
    if (Error != 0) return Error;
    if (Done == 0) return EIO;
    Written += Done;
  }
  return 0;
}

std::string ReadRegularFile(SystemCalls &Os, int Directory, const std::string &Name, const std::string &Shown,
                            bool FollowLinks, size_t Limit, std::vector<UINT8> *Bytes) {
  Descriptor File(Os);
  int Flags = O_RDONLY | O_NONBLOCK | (FollowLinks ? 0 : O_NOFOLLOW);
  int Error = Os.Open(Directory, Name, Flags, &File.Fd);
  if (Error == ELOOP && !FollowLinks) return Shown + " is a symbolic link, not a regular file";
  if (Error != 0) return StepFailure("opening " + Shown, Error);
  struct stat Status {};
  Error = Os.Stat(File.Fd, &Status);
  if (Error != 0) return StepFailure("reading " + Shown, Error);
  if (!S_ISREG(Status.st_mode)) return Shown + " is not a regular file";
  if (static_cast<uint64_t>(Status.st_size) > Limit) {
    return Shown + " holds " + std::to_string(Status.st_size) + " bytes, more than the " + std::to_string(Limit) +
           " expected";
  }
  // Read up to the end, not to the size: efivarfs sizes are not to be
  // relied on.
  Bytes->clear();
  for (;;) {
    size_t Held = Bytes->size();
    Bytes->resize(Held + ReadChunk);
    size_t Done = 0;
    Error = ReadFully(Os, File.Fd, Bytes->data() + Held, ReadChunk, &Done);
    Bytes->resize(Held + Done);
    if (Error != 0) return StepFailure("reading " + Shown, Error);
    if (Bytes->size() > Limit) return Shown + " holds more than the " + std::to_string(Limit) + " bytes expected";
    if (Done < ReadChunk) return "";
  }
}

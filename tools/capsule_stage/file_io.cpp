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
  Opened->Handle.Close();
  Opened->Path = Path;
  return Os.Open(AT_FDCWD, Path, O_RDONLY | O_DIRECTORY, &Opened->Handle.Fd);
}

int ReadToEnd(SystemCalls &Os, int Fd, std::vector<UINT8> *Bytes) {
  Bytes->clear();
  for (;;) {
    size_t Held = Bytes->size();
    Bytes->resize(Held + ReadChunk);
    size_t Done = 0;
    int Error = Os.Read(Fd, Bytes->data() + Held, ReadChunk, &Done);
    Bytes->resize(Held + Done);
    if (Error != 0) return Error;
    if (Done == 0) return 0;
  }
}

int WriteAll(SystemCalls &Os, int Fd, const std::vector<UINT8> &Bytes) {
  for (size_t Written = 0; Written < Bytes.size();) {
    size_t Done = 0;
    int Error = Os.Write(Fd, Bytes.data() + Written, Bytes.size() - Written, &Done);
    if (Error != 0) return Error;
    if (Done == 0) return EIO;
    Written += Done;
  }
  return 0;
}

std::string ReadRegularFile(SystemCalls &Os, int Directory, const std::string &Name, const std::string &Shown,
                            bool FollowLinks, std::vector<UINT8> *Bytes) {
  Descriptor File(Os);
  int Flags = O_RDONLY | O_NONBLOCK | (FollowLinks ? 0 : O_NOFOLLOW);
  int Error = Os.Open(Directory, Name, Flags, &File.Fd);
  if (Error == ELOOP && !FollowLinks) return Shown + " is a symbolic link, not a regular file";
  if (Error != 0) return StepFailure("opening " + Shown, Error);
  struct stat Status {};
  Error = Os.Stat(File.Fd, &Status);
  if (Error != 0) return StepFailure("reading " + Shown, Error);
  if (!S_ISREG(Status.st_mode)) return Shown + " is not a regular file";
  Error = ReadToEnd(Os, File.Fd, Bytes);
  return Error == 0 ? "" : StepFailure("reading " + Shown, Error);
}

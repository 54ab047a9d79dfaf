// SPDX-License-Identifier: BSD-2-Clause
// Files and folders over SystemCalls. Functions that can fail return what
// failed in words ("renaming A to B: Read-only file system"), empty when
// nothing did.
#pragma once

#include <string>
#include <vector>

#include "platform/uefi_types.h"
#include "tools/capsule_stage/system_calls.h"

// "What: the errno value's text".
std::string StepFailure(const std::string &What, int Error);

// A descriptor closed when it goes, for files only read: a failing close
// loses nothing there. Written files are closed with a checked Close.
class Descriptor {
 public:
  explicit Descriptor(SystemCalls &Os) : Os(Os) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;

  void Close() {
    if (Fd >= 0) Os.Close(Fd);
    Fd = -1;
  }

  int Fd = -1;

 private:
  SystemCalls &Os;
};

// A folder the tool works in, held open so that names resolve inside it.
struct Folder {
  explicit Folder(SystemCalls &Os) : Handle(Os) {}

  std::string PathOf(const std::string &Name) const { return Path + "/" + Name; }

  std::string Path;
  Descriptor Handle;
  long FileSystem = 0;  // its statfs type, once a check has read it
};

// Opens Path as a folder, closing the one held before; the errno value, 0
// on success.
int OpenFolder(SystemCalls &Os, const std::string &Path, Folder *Opened);

// Reads Size bytes, or up to the end of the file when it comes first; *Done
// tells how many. The errno value, 0 on success.
int ReadFully(SystemCalls &Os, int Fd, void *Buffer, size_t Size, size_t *Done);

// Writes all Size bytes, in as many writes as the file takes; the errno
// value, 0 on success (EIO for a write that stores nothing).
int WriteAll(SystemCalls &Os, int Fd, const UINT8 *Bytes, size_t Size);

// Reads a small plain file for its bytes: opened without waiting (a FIFO
// would block) and refused unless it is a regular file of at most Limit
// bytes, so that memory stays bounded whatever stands there. FollowLinks is false for names that come from outside input, so
// that they stay in the folder.
std::string ReadRegularFile(SystemCalls &Os, int Directory, const std::string &Name, const std::string &Shown,
                            bool FollowLinks, size_t Limit, std::vector<UINT8> *Bytes);

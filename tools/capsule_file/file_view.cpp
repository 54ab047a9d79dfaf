// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_file/file_view.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Gives a sparse in-memory image of a regular file. Open checks the file's kind and reserves
// zeroed memory of its size; Load then copies in the ranges asked for, at the same offsets. Open
// must succeed before Load, and the first failed read is kept and stops later loads.
std::string Failed(const std::string &What, int Error) { return What + ": " + strerror(Error); }

// What a file that is not a regular one is, in words.
const char *KindOf(mode_t Mode) {
  if (S_ISDIR(Mode)) return "a folder";
  if (S_ISFIFO(Mode)) return "a FIFO";
  if (S_ISCHR(Mode)) return "a character device";
  if (S_ISBLK(Mode)) return "a block device";
  if (S_ISSOCK(Mode)) return "a socket";
  return "not a plain file";
}

}  // namespace

// Also cleans up after an Open that failed halfway, since both members keep their initial values
// until their step succeeds.
FileView::~FileView() {
  if (Image != nullptr) munmap(Image, FileSize);
  if (Fd >= 0) close(Fd);
}

std::string FileView::Open(const std::string &Name) {
  Path = Name;
  // Without waiting, so that a FIFO with no writer does not block the open.
  Fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) return Failed("opening " + Path, errno);
  struct stat Status {};
  if (fstat(Fd, &Status) != 0) return Failed("reading " + Path, errno);
  if (!S_ISREG(Status.st_mode)) return Path + " is " + KindOf(Status.st_mode) + ", not a regular file";
  FileSize = static_cast<size_t>(Status.st_size);
  // mmap refuses a length of zero, so an empty file leaves Image null.
  if (FileSize == 0) return "";
  // Address space only: pages are backed once a load writes them.
  void *Mapping = mmap(nullptr, FileSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (Mapping == MAP_FAILED) return Failed("reading " + Path + " (" + std::to_string(FileSize) + " bytes)", errno);
  Image = static_cast<UINT8 *>(Mapping);
  return "";
}

// The range must lie within FileSize; it is not checked here.
void FileView::Load(size_t Offset, size_t Length) {
  while (ReadFailure.empty() && Length != 0) {
    // pread may return less than asked: 100 bytes wanted at 0 with 60 read goes on with 40 at 60.
    ssize_t Done = pread(Fd, Image + Offset, Length, static_cast<off_t>(Offset));
    if (Done < 0 && errno == EINTR) continue;
    if (Done < 0) {
      ReadFailure = Failed("reading " + Path, errno);
    } else if (Done == 0) {
      ReadFailure = "reading " + Path + ": it ended at offset " + std::to_string(Offset) + ", before its size " +
                    std::to_string(FileSize) + " (changed while read)";
    }
    if (Done <= 0) return;
    Offset += static_cast<size_t>(Done);
    Length -= static_cast<size_t>(Done);
  }
}

// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/image_view.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>

ImageView::~ImageView() {
  if (Image != nullptr) munmap(Image, FileSize);
}

std::string ImageView::Open(const Folder &Esp, const std::string &Name) {
  Shown = Esp.PathOf(Name);
  int Error = Os.Open(Esp.Handle.Fd, Name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW, &File.Fd);
  if (Error == ELOOP) return Shown + " is a symbolic link, not a regular file";
  if (Error != 0) return StepFailure("opening " + Shown, Error);
  struct stat Status {};
  Error = Os.Stat(File.Fd, &Status);
  if (Error != 0) return StepFailure("reading " + Shown, Error);
  if (!S_ISREG(Status.st_mode)) return Shown + " is not a regular file";
  FileSize = static_cast<size_t>(Status.st_size);
  if (FileSize == 0) return "";
  // Address space only: a page is backed once a load writes it.
  void *Mapping = mmap(nullptr, FileSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (Mapping == MAP_FAILED) return StepFailure("reading " + Shown, errno);
  Image = static_cast<UINT8 *>(Mapping);
  return "";
}

void ImageView::Load(size_t Offset, size_t Length) {
  if (!ReadFailure.empty() || Length == 0) return;
  size_t Done = 0;
  int Error = Os.Seek(File.Fd, Offset);
  if (Error == 0) Error = ReadFully(Os, File.Fd, Image + Offset, Length, &Done);
  if (Error != 0) {
    ReadFailure = StepFailure("reading " + Shown, Error);
  } else if (Done != Length) {
    ReadFailure = "reading " + Shown + ": it ends before its size " + std::to_string(FileSize) +
                  " (it changed while it was read)";
  }
}

// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/sequential_file.h"

#include <fcntl.h>

#include <algorithm>

namespace {

constexpr size_t SkipChunk = 1 << 16;

}  // namespace

std::string SequentialFile::Open(const std::string &Path, const std::string &Name) {
  Shown = Name;
  File.Close();
  At = 0;
  int Error = Os.Open(AT_FDCWD, Path, O_RDONLY | O_NONBLOCK, &File.Fd);
  if (Error != 0) return StepFailure("opening " + Shown, Error);
  struct stat Status {};
  Error = Os.Stat(File.Fd, &Status);
  if (Error != 0) return StepFailure("reading " + Shown, Error);
  if (!S_ISREG(Status.st_mode)) return Shown + " is not a regular file";
  FileSize = static_cast<UINT64>(Status.st_size);
  return "";
}

std::string SequentialFile::Read(UINT8 *Bytes, size_t Count) {
  for (size_t Held = 0; Held < Count;) {
    size_t Done = 0;
    int Error = Os.Read(File.Fd, Bytes + Held, Count - Held, &Done);
    if (Error != 0) return StepFailure("reading " + Shown, Error);
    if (Done == 0) {
      return Shown + " ends at byte " + std::to_string(At) + " though it had " + std::to_string(FileSize) +
             ": it changed while it was read";
    }
    Held += Done;
    At += Done;
  }
  return "";
}

std::string SequentialFile::SkipTo(UINT64 Offset) {
  Discarded.resize(SkipChunk);
  while (At < Offset) {
    std::string Failure = Read(Discarded.data(), static_cast<size_t>(std::min<UINT64>(Offset - At, SkipChunk)));
    if (!Failure.empty()) return Failure;
  }
  return "";
}

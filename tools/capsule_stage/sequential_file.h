// SPDX-License-Identifier: BSD-2-Clause
// A file read front to back in bounded pieces, so that capsules of any size
// are checked and verified in little memory: what is needed is read, what is
// not is read past. Used by fmp_capsule and image_signatures.
#pragma once

#include <string>
#include <vector>

#include "tools/capsule_stage/file_io.h"

class SequentialFile {
 public:
  explicit SequentialFile(SystemCalls &Os) : Os(Os), File(Os) {}

  // Opens Path, followed if it is a link, without waiting (a FIFO would
  // block), and refuses what is not a regular file. Shown names it in failures.
  std::string Open(const std::string &Path, const std::string &Shown);

  UINT64 Size() const { return FileSize; }  // as fstat gave it at Open
  UINT64 Position() const { return At; }

  // Reads the next Count bytes; a file that ends before them is a failure.
  std::string Read(UINT8 *Bytes, size_t Count);
  // Reads past the bytes up to Offset, which must not lie behind the position.
  std::string SkipTo(UINT64 Offset);

 private:
  SystemCalls &Os;
  Descriptor File;
  std::string Shown;
  UINT64 FileSize = 0;
  UINT64 At = 0;
  std::vector<UINT8> Discarded;
};

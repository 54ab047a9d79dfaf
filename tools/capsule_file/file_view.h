// SPDX-License-Identifier: BSD-2-Clause
// The file capsule-file reads: refused unless it is a regular file (a
// folder cannot be read and a FIFO would block), and read only where the
// listing or the record needs it, so that a large capsule file is not read
// whole to list its headers.
#pragma once

#include <string>

#include "platform/uefi_types.h"

class FileView {
 public:
  FileView() = default;
  ~FileView();
  FileView(const FileView &) = delete;
  FileView &operator=(const FileView &) = delete;

  // Opens Path; the failure in words ("opening X: No such file or
  // directory", "X is a folder, not a regular file"), empty on success.
  std::string Open(const std::string &Path);

  // The file's bytes, as many as its size; only those loaded hold the
  // file's, the others are zero.
  const UINT8 *Bytes() const { return Image; }
  size_t Size() const { return FileSize; }

  // Reads the file's bytes from Offset, Length of them, into Bytes(). A
  // failed read is kept for Failure and loads nothing more.
  void Load(size_t Offset, size_t Length);

  // The first failed read in words, empty when none failed.
  const std::string &Failure() const { return ReadFailure; }

 private:
  std::string Path;
  int Fd = -1;
  UINT8 *Image = nullptr;  // an anonymous mapping of the file's size, filled as loaded
  size_t FileSize = 0;
  std::string ReadFailure;
};

// SPDX-License-Identifier: BSD-2-Clause
// The capsule file a record names, read only where its listing needs it:
// the file's bytes stand in an address range of its size whose pages come to
// exist as they are loaded, so that status walks an image of gigabytes in a
// few kilobytes.
#pragma once

#include <string>

#include "tools/capsule_stage/file_io.h"

class ImageView {
 public:
  explicit ImageView(SystemCalls &Os) : Os(Os), File(Os) {}
  ~ImageView();
  ImageView(const ImageView &) = delete;
  ImageView &operator=(const ImageView &) = delete;

  // Opens Name in Esp as the driver would: a regular file, no link
  // followed, without waiting. The failure in words, empty on success.
  std::string Open(const Folder &Esp, const std::string &Name);

  // The file's bytes; only those loaded hold the file's, the others are zero.
  const UINT8 *Bytes() const { return Image; }
  size_t Size() const { return FileSize; }

  // Reads Length bytes from Offset into Bytes(). A failed read is kept for
  // Failure and loads nothing more.
  void Load(size_t Offset, size_t Length);
  const std::string &Failure() const { return ReadFailure; }

 private:
  SystemCalls &Os;
  Descriptor File;
  std::string Shown;
  UINT8 *Image = nullptr;
  size_t FileSize = 0;
  std::string ReadFailure;
};

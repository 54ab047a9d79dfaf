// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/uboot_variable_file.h"

#include <fcntl.h>

#include <cerrno>

const std::string UbootVariableFileName = "ubootefi.var";
const std::string UbootVariableTemporaryName = "ubootefi.tmp";

namespace {

// Far more than U-Boot's 16 KiB store ever writes.
constexpr size_t VariableFileLimit = 1 << 16;

// Creates the temporary file and writes Bytes to it, flushed; *Fd stays
// open for the flush after the rename. A failure removes the file.
std::string WriteTemporaryFile(SystemCalls &Os, const Folder &Esp, const std::vector<UINT8> &Bytes, int *Fd) {
  const std::string Shown = Esp.PathOf(UbootVariableTemporaryName);
  int Error = Os.Open(Esp.Handle.Fd, UbootVariableTemporaryName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, Fd);
  if (Error == EEXIST) return "creating " + Shown + ": it exists (another capsule-stage at work, or one interrupted)";
  if (Error != 0) return StepFailure("creating " + Shown, Error);
  std::string Failure;
  Error = WriteAll(Os, *Fd, Bytes.data(), Bytes.size());
  if (Error != 0) Failure = StepFailure("writing " + Shown, Error);
  if (Failure.empty() && (Error = Os.Flush(*Fd)) != 0) Failure = StepFailure("flushing " + Shown, Error);
  if (Failure.empty()) return "";
  Os.Close(*Fd);
  Error = Os.Unlink(Esp.Handle.Fd, UbootVariableTemporaryName);
  if (Error != 0) Failure += "; " + StepFailure("removing " + Shown, Error);
  return Failure;
}

}  // namespace

std::string ReadUbootVariableFile(SystemCalls &Os, const Folder &Esp, bool *Present, UbootVariableStore *Store) {
  *Present = false;
  *Store = UbootVariableStore();
  const std::string Shown = Esp.PathOf(UbootVariableFileName);
  struct stat Status {};
  int Error = Os.StatAt(Esp.Handle.Fd, UbootVariableFileName, &Status);
  if (Error == ENOENT) return "";
  if (Error != 0) return StepFailure("looking for " + Shown, Error);
  std::vector<UINT8> Bytes;
  std::string Failure = ReadRegularFile(Os, Esp.Handle.Fd, UbootVariableFileName, Shown, false, VariableFileLimit, &Bytes);
  if (!Failure.empty()) return Failure;
  *Present = true;
  Failure = Store->Read(Bytes);
  return Failure.empty() ? "" : Shown + " is not a variable file as U-Boot writes it: " + Failure;
}

std::string ReplaceUbootVariableFile(SystemCalls &Os, const Folder &Esp, const UbootVariableStore &Store,
                                     bool *Renamed) {
  *Renamed = false;
  int Fd = -1;
  std::string Failure = WriteTemporaryFile(Os, Esp, Store.Bytes(), &Fd);
  if (!Failure.empty()) return Failure;
  const std::string Shown = Esp.PathOf(UbootVariableFileName);
  int Error = Os.Rename(Esp.Handle.Fd, UbootVariableTemporaryName, UbootVariableFileName);
  if (Error != 0) {
    Os.Close(Fd);
    Failure = StepFailure("renaming " + Esp.PathOf(UbootVariableTemporaryName) + " to " + UbootVariableFileName, Error);
    // A rename that failed after all leaves no temporary file to remove.
    Error = Os.Unlink(Esp.Handle.Fd, UbootVariableTemporaryName);
    if (Error != 0 && Error != ENOENT) {
      Failure += "; " + StepFailure("removing " + Esp.PathOf(UbootVariableTemporaryName), Error);
    }
    return Failure;
  }
  *Renamed = true;
  // On FAT the rename writes the new name's entry empty and leaves the
  // file's size and first cluster to the file's own write-back: only a flush
  // of the file itself puts them there, before the folder's.
  Error = Os.Flush(Fd);
  int Closed = Os.Close(Fd);
  if (Error != 0) return StepFailure("flushing " + Shown + " after the rename", Error);
  if (Closed != 0) return StepFailure("closing " + Shown, Closed);
  Error = Os.Flush(Esp.Handle.Fd);
  return Error == 0 ? "" : StepFailure("flushing the folder " + Esp.Path, Error);
}

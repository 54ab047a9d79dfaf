// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/variable_files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>

#include <cerrno>

#include "include/capsule_file_store/formats.h"
#include "tools/common/host_text.h"

namespace {

constexpr size_t AttributesSize = sizeof(UINT32);
// Far more than the variables read here hold; bounds what a file standing
// where one is expected can make the tool read.
constexpr size_t VariableFileLimit = 1 << 16;

// What FS_IOC_GETFLAGS reports on a file system that keeps no inode flags.
bool KeepsNoFlags(int Error) { return Error == ENOTTY || Error == EOPNOTSUPP || Error == EINVAL || Error == ENOSYS; }

// Clears the immutable flag of an existing variable's file; *Exists tells
// whether there is one.
std::string MakeChangeable(SystemCalls &Os, const Folder &Efivars, const std::string &FileName, bool *Exists) {
  Descriptor File(Os);
  // Read-only, as the flag is still set and would refuse an open for writing. O_NONBLOCK keeps the
  // open from waiting should the name belong to a FIFO.
  int Error = Os.Open(Efivars.Handle.Fd, FileName, O_RDONLY | O_NONBLOCK | O_NOFOLLOW, &File.Fd);
  *Exists = Error != ENOENT;
  if (Error == ENOENT) return "";
  if (Error != 0) return StepFailure("opening " + Efivars.PathOf(FileName), Error);
  int Flags = 0;
  Error = Os.GetFlags(File.Fd, &Flags);
  if (KeepsNoFlags(Error) || (Error == 0 && (Flags & FS_IMMUTABLE_FL) == 0)) return "";
  if (Error != 0) return StepFailure("reading the flags of " + Efivars.PathOf(FileName), Error);
  // Only the immutable bit is dropped; the other flags go back as they were read.
  Error = Os.SetFlags(File.Fd, Flags & ~FS_IMMUTABLE_FL);
  return Error == 0 ? "" : StepFailure("clearing the immutable flag of " + Efivars.PathOf(FileName), Error);
}

// Opens a variable's file to replace what it holds, without waiting (a FIFO
// would block) and only when it is a regular file. efivarfs replaces a
// variable whole on every write; any other folder standing for it keeps a
// longer file's tail unless the file is truncated.
std::string OpenToWrite(SystemCalls &Os, const Folder &Efivars, const std::string &FileName, Descriptor *File) {
  bool Efivarfs = Efivars.FileSystem == static_cast<long>(EFIVARFS_MAGIC);
  int Flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | (Efivarfs ? 0 : O_TRUNC);
  std::string Shown = Efivars.PathOf(FileName);
  int Error = Os.Open(Efivars.Handle.Fd, FileName, Flags, &File->Fd);
  if (Error == ELOOP) return Shown + " is a symbolic link, not a variable's file";
  if (Error != 0) return StepFailure("opening " + Shown + " to write it", Error);
  struct stat Status {};
  Error = Os.Stat(File->Fd, &Status);
  if (Error != 0) return StepFailure("opening " + Shown + " to write it", Error);
  return S_ISREG(Status.st_mode) ? "" : Shown + " is not a regular file, not a variable's file";
}

std::vector<UINT8> VariableFile(const std::vector<UINT8> &Data) {
  std::vector<UINT8> Bytes;
  // Lowest byte first, whatever the host's byte order: a value of 0x00000007 would become 07 00 00
  // 00.
  for (size_t Index = 0; Index < AttributesSize; ++Index) {
    Bytes.push_back(static_cast<UINT8>(CAPSULE_VARIABLE_ATTRIBUTES >> (8 * Index)));
  }
  Bytes.insert(Bytes.end(), Data.begin(), Data.end());
  return Bytes;
}

}  // namespace

std::string VariableFileName(const char *Name) { return std::string(Name) + "-" + CAPSULE_VARIABLE_GUID_TEXT; }

std::string ReadVariable(SystemCalls &Os, const Folder &Efivars, const std::string &FileName,
                         StoredVariable *Variable) {
  *Variable = {};
  struct stat Status {};
  int Error = Os.StatAt(Efivars.Handle.Fd, FileName, &Status);
  if (Error == ENOENT) return "";
  if (Error != 0) return StepFailure("looking for " + Efivars.PathOf(FileName), Error);
  std::vector<UINT8> Bytes;
  std::string Failure =
      ReadRegularFile(Os, Efivars.Handle.Fd, FileName, Efivars.PathOf(FileName), false, VariableFileLimit, &Bytes);
  if (!Failure.empty()) return Failure;
  Variable->Exists = true;
  Variable->FileSize = Bytes.size();
  if (Bytes.size() >= AttributesSize) {
    Variable->Attributes = static_cast<UINT32>(ReadLittleEndian(Bytes.data(), AttributesSize));
    Variable->Data.assign(Bytes.begin() + AttributesSize, Bytes.end());
  }
  return "";
}

std::string WriteVariable(SystemCalls &Os, const Folder &Efivars, const std::string &FileName,
                          const std::vector<UINT8> &Data) {
  bool Existed = false;
  std::string Changeable = MakeChangeable(Os, Efivars, FileName, &Existed);
  if (!Changeable.empty()) return Changeable;
  Descriptor File(Os);
  std::string Failure = OpenToWrite(Os, Efivars, FileName, &File);
  if (!Failure.empty()) {
    File.Close();
    if (!Existed) DeleteVariable(Os, Efivars, FileName);
    return Failure;
  }
  int Fd = File.Fd;
  File.Fd = -1;  // closed below, where a failing close counts
  // The variable is stored by one write of its attributes and data.
  std::vector<UINT8> Bytes = VariableFile(Data);
  size_t Done = 0;
  int Error = Os.Write(Fd, Bytes.data(), Bytes.size(), &Done);
  if (Error == 0 && Done != Bytes.size()) Error = EIO;
  int Closed = Os.Close(Fd);
  // A file created for a variable that was never stored is no variable; the
  // kernel marks it immutable all the same.
  if (Error != 0 && !Existed) DeleteVariable(Os, Efivars, FileName);
  if (Error == 0) Error = Closed;
  return Error == 0 ? "" : StepFailure("writing " + Efivars.PathOf(FileName), Error);
}

std::string DeleteVariable(SystemCalls &Os, const Folder &Efivars, const std::string &FileName) {
  bool Exists = false;
  std::string Failure = MakeChangeable(Os, Efivars, FileName, &Exists);
  if (!Failure.empty() || !Exists) return Failure;
  int Error = Os.Unlink(Efivars.Handle.Fd, FileName);
  // The file may vanish between the open in MakeChangeable and this call; that is the wanted
  // result too.
  return Error == 0 || Error == ENOENT ? "" : StepFailure("deleting " + Efivars.PathOf(FileName), Error);
}

// SPDX-License-Identifier: BSD-2-Clause
// Host tool of the U-Boot tests: finds one variable under CapsuleVariableGuid
// in the ubootefi.var file that U-Boot keeps on the EFI system partition and
// writes its data to OUTPUT; or, with --write, makes a new such file that
// holds the variables of efivarfs files (NAME-GUID: the attributes, then the
// data), as the kernel would have handed them to the firmware; or, with
// --list, prints each variable of the file on a line of its own: the vendor
// GUID, the name, the attributes and the data in hexadecimal. The file's
// format is tools/common/uboot_variable_store.h, which capsule-stage shares.
// Usage: uboot-variable VARFILE NAME OUTPUT
//        uboot-variable --write VARFILE EFIVARFS_FILE...
//        uboot-variable --list VARFILE
// Exit status: 0 found or written, 3 not in the file, 1 the file is not a
// sound variable store (or an efivarfs file not one of NAME-GUID), 2 usage.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "service/hand_off_variables.h"
#include "support/text_readers.h"
#include "tools/common/host_text.h"
#include "tools/common/uboot_variable_store.h"

namespace {

constexpr size_t GuidTextSize = 36;  // 8-4-4-4-12
constexpr size_t AttributesSize = 4;

int Fail(const std::string &File, const std::string &Why) {
  std::fprintf(stderr, "uboot-variable: %s: %s\n", File.c_str(), Why.c_str());
  return 1;
}

bool ReadFile(const std::string &File, std::vector<UINT8> &Bytes) {
  std::ifstream Input(File, std::ios::binary);
  if (!Input) return false;
  Bytes.assign(std::istreambuf_iterator<char>(Input), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string &File, const UINT8 *Bytes, size_t Size) {
  std::FILE *Output = std::fopen(File.c_str(), "wb");
  bool Written = Output != nullptr && std::fwrite(Bytes, 1, Size, Output) == Size;
  if (Output != nullptr && std::fclose(Output) != 0) Written = false;
  if (!Written) std::perror(File.c_str());
  return Written;
}

std::u16string Widened(const std::string &Ascii) { return std::u16string(Ascii.begin(), Ascii.end()); }

// Adds the variable of the efivarfs file Path (NAME-GUID) to Store.
std::string AddEfivarfsFile(const std::string &Path, UbootVariableStore &Store) {
  std::string Name = Path.substr(Path.rfind('/') + 1);
  std::optional<std::u16string> Guid;
  if (Name.size() > GuidTextSize + 1 && Name[Name.size() - GuidTextSize - 1] == '-') {
    Guid = Utf8ToUcs2(Name.substr(Name.size() - GuidTextSize));
  }
  EFI_GUID Vendor{};
  if (!Guid || ParseGuidText(Guid->c_str(), &Vendor) != EFI_SUCCESS) return "not named NAME-GUID";
  std::optional<std::u16string> VariableName = Utf8ToUcs2(Name.substr(0, Name.size() - GuidTextSize - 1));
  std::vector<UINT8> Bytes;
  if (!VariableName || !ReadFile(Path, Bytes) || Bytes.size() < AttributesSize) return "not an efivarfs file";
  UINT32 Attributes = static_cast<UINT32>(ReadLittleEndian(Bytes.data(), AttributesSize));
  return Store.Set(Vendor, *VariableName, Attributes, std::vector<UINT8>(Bytes.begin() + AttributesSize, Bytes.end()));
}

int WriteStore(const char *File, char **Paths, int PathCount) {
  UbootVariableStore Store;
  for (int Index = 0; Index < PathCount; ++Index) {
    std::string Wrong = AddEfivarfsFile(Paths[Index], Store);
    if (!Wrong.empty()) return Fail(Paths[Index], Wrong);
  }
  std::vector<UINT8> Bytes = Store.Bytes();
  return WriteFile(File, Bytes.data(), Bytes.size()) ? 0 : 1;
}

std::string ReadStore(const char *File, UbootVariableStore &Store) {
  std::vector<UINT8> Bytes;
  return ReadFile(File, Bytes) ? Store.Read(Bytes) : "cannot be read";
}

int ListStore(const char *File) {
  UbootVariableStore Store;
  std::string Wrong = ReadStore(File, Store);
  if (!Wrong.empty()) return Fail(File, Wrong);
  for (const UbootVariable &Variable : Store.Variables()) {
    std::printf("%s %s %s %s\n", GuidText(Variable.Vendor).c_str(), Ucs2ToUtf8(Variable.Name).c_str(),
                HexNumber(Variable.Attributes, 8).c_str(), HexBytes(Variable.Data.data(), Variable.Data.size()).c_str());
  }
  return 0;
}

int CopyVariable(const char *File, const char *Name, const char *Output) {
  UbootVariableStore Store;
  std::string Wrong = ReadStore(File, Store);
  if (!Wrong.empty()) return Fail(File, Wrong);
  const UbootVariable *Found = Store.Find(CapsuleVariableGuid, Widened(Name));
  if (Found == nullptr) return 3;
  return WriteFile(Output, Found->Data.data(), Found->Data.size()) ? 0 : 1;
}

}  // namespace

int main(int Count, char **Arguments) {
  if (Count >= 3 && std::strcmp(Arguments[1], "--write") == 0) {
    return WriteStore(Arguments[2], Arguments + 3, Count - 3);
  }
  if (Count == 3 && std::strcmp(Arguments[1], "--list") == 0) return ListStore(Arguments[2]);
  if (Count != 4) {
    std::fprintf(stderr,
                 "usage: uboot-variable VARFILE NAME OUTPUT\n       uboot-variable --write VARFILE EFIVARFS_FILE...\n"
                 "       uboot-variable --list VARFILE\n");
    return 2;
  }
  return CopyVariable(Arguments[1], Arguments[2], Arguments[3]);
}

// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/hand_off_store.h"

#include "include/capsule_file_store/formats.h"
#include "service/hand_off_names.h"
#include "tools/capsule_stage/uboot_variable_file.h"

namespace {

// Puts the hand-off variables behind one interface, kept either in efivarfs or in U-Boot's
// variable file on the ESP. OpenHandOffStore picks the store from how efivarfs is mounted and
// whether that file is present. The efivarfs store passes its calls straight on, while the file
// store loads the whole file, looks up or changes one variable and, after a change, writes the
// file back. Both hold references to the SystemCalls and the folder they were given, which must
// outlive them.
class EfivarfsStore : public HandOffStore {
 public:
  EfivarfsStore(SystemCalls &Os, const Folder &Efivars, bool ReadOnly) : Os(Os), Efivars(Efivars), ReadOnly(ReadOnly) {}

  std::string PathOf(const std::string &FileName) const override { return Efivars.PathOf(FileName); }
  std::string Read(const std::string &FileName, StoredVariable *Variable) override {
    return ReadVariable(Os, Efivars, FileName, Variable);
  }
  std::string Write(const std::string &FileName, const std::vector<UINT8> &Data) override {
    return WriteVariable(Os, Efivars, FileName, Data);
  }
  std::string Delete(const std::string &FileName) override { return DeleteVariable(Os, Efivars, FileName); }
  bool AtNextBoot() const override { return false; }

  CheckLine Describe(SystemCalls &) const override {
    if (!ReadOnly) return {"variables " + Efivars.Path, Verdict::Pass, "efivarfs, mounted writable", true};
    return {"variables " + Efivars.Path, Verdict::Fail,
            "efivarfs is mounted read-only, as where the firmware offers no SetVariable at runtime, and the ESP "
            "holds no \\" + UbootVariableFileName + " of U-Boot's: no record can be written from this system",
            true};
  }

 private:
  SystemCalls &Os;
  const Folder &Efivars;
  bool ReadOnly;
};

// The variable's name in the file, from its efivarfs file name: NAME-GUID,
// where GUID is the hand-off variables' own.
std::u16string NameOf(const std::string &FileName) {
  // sizeof counts the text's closing null, which here stands for the hyphen before the GUID: 36
  // characters and 1 are cut. "CapsuleUpdateDataHDD-GUID" with its GUID written out has 57
  // characters and leaves the 20 of the name. FileName must end in that GUID.
  std::string Name = FileName.substr(0, FileName.size() - sizeof(CAPSULE_VARIABLE_GUID_TEXT));
  // Widens character by character, which is right for ASCII names.
  return std::u16string(Name.begin(), Name.end());
}

// Each change reads the file afresh, makes it, and replaces the file whole.
class UbootFileStore : public HandOffStore {
 public:
  UbootFileStore(SystemCalls &Os, const Folder &Esp) : Os(Os), Esp(Esp) {}

  std::string PathOf(const std::string &FileName) const override {
    return Esp.PathOf(UbootVariableFileName) + " (" + FileName.substr(0, FileName.find('-')) + ")";
  }

  std::string Read(const std::string &FileName, StoredVariable *Variable) override {
    *Variable = {};
    UbootVariableStore Store;
    std::string Failure = Load(&Store);
    const UbootVariable *Found = Failure.empty() ? Store.Find(CapsuleVariableGuid, NameOf(FileName)) : nullptr;
    // A variable that is not in the file leaves Failure empty, so the caller gets success with
    // Exists false.
    if (Found == nullptr) return Failure;
    Variable->Exists = true;
    // Counts the 4 bytes of attributes that come before the data in an efivarfs file, so that both
    // stores report the same size: 10 bytes of data give 14.
    Variable->FileSize = sizeof(UINT32) + Found->Data.size();
    Variable->Attributes = Found->Attributes;
    Variable->Data = Found->Data;
    return "";
  }

  std::string Write(const std::string &FileName, const std::vector<UINT8> &Data) override {
    UbootVariableStore Store;
    // The file's other variables are loaded too, because Replace writes back the whole store and
    // would otherwise drop them.
    std::string Failure = Load(&Store);
    if (Failure.empty()) Failure = Store.Set(CapsuleVariableGuid, NameOf(FileName), CAPSULE_VARIABLE_ATTRIBUTES, Data);
    if (!Failure.empty()) return "writing " + PathOf(FileName) + ": " + Failure;
    return Replace(Store);
  }

  std::string Delete(const std::string &FileName) override {
    UbootVariableStore Store;
    std::string Failure = Load(&Store);
    // Covers two cases: a failed load returns its reason, and a variable that was not there
    // returns the empty Failure, a success that leaves the file unwritten.
    if (!Failure.empty() || !Store.Delete(CapsuleVariableGuid, NameOf(FileName))) return Failure;
    return Replace(Store);
  }

  bool AtNextBoot() const override { return true; }

  CheckLine Describe(SystemCalls &) const override {
    return {"variables " + Esp.PathOf(UbootVariableFileName), Verdict::Pass,
            "efivarfs is read-only, so the record goes into U-Boot's variable file, which U-Boot loads at its next "
            "start",
            true};
  }

 private:
  std::string Load(UbootVariableStore *Store) {
    bool Present = false;
    std::string Failure = ReadUbootVariableFile(Os, Esp, &Present, Store);
    // The file was there when this store was chosen, so its absence now is a failure. Taken as an
    // empty store, it would let Write make a new file holding a single variable.
    if (Failure.empty() && !Present) Failure = Esp.PathOf(UbootVariableFileName) + " is gone";
    return Failure;
  }

  std::string Replace(const UbootVariableStore &Store) {
    bool Renamed = false;
    return ReplaceUbootVariableFile(Os, Esp, Store, &Renamed);
  }

  SystemCalls &Os;
  const Folder &Esp;
};

}  // namespace

std::string OpenHandOffStore(SystemCalls &Os, const Folder &Esp, const Folder &Efivars,
                             std::unique_ptr<HandOffStore> *Store) {
  // MountState fills these two as well; the choice here needs just ReadOnly.
  uint64_t Free = 0, Block = 0;
  bool ReadOnly = false;
  int Error = Os.MountState(Efivars.Handle.Fd, &Free, &Block, &ReadOnly);
  if (Error != 0) return StepFailure("reading how " + Efivars.Path + " is mounted", Error);
  if (ReadOnly) {
    bool Present = false;
    UbootVariableStore File;
    std::string Failure = ReadUbootVariableFile(Os, Esp, &Present, &File);
    // A file that is refused ends the search, with *Store left as it was, and does not fall back
    // to efivarfs.
    if (!Failure.empty()) return Failure;
    if (Present) {
      *Store = std::make_unique<UbootFileStore>(Os, Esp);
      return "";
    }
  }
  *Store = std::make_unique<EfivarfsStore>(Os, Efivars, ReadOnly);
  return "";
}

// SPDX-License-Identifier: BSD-2-Clause
#include "tests/tools/stage_world.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/capsule_stage/command_line.h"

namespace stage_world {

namespace fs = std::filesystem;

// Lays out a scratch machine on the real disk, runs the tool against it in process, and reads the
// result back. The constructor makes the folders first and then tells Os which of them count as
// FAT, efivarfs or immutable, since the disk itself holds none of that. Put, MakeFolder and
// MakeLink bypass Os, so they neither appear in Os.Calls nor meet its injected errors.
std::string Record(const std::string &Name, uint32_t ImageSize) {
  std::string Bytes(160, '\0');
  Bytes.replace(12, 4, Uint32Bytes(ImageSize));
  // Each character takes two bytes, the second left zero, so "AB" lands at offsets 32 and 34; Name
  // may have at most 64 characters.
  for (size_t Index = 0; Index < Name.size(); ++Index) Bytes[32 + 2 * Index] = Name[Index];
  return Bytes;
}

// The length is explicit because the literal holds zero bytes.
std::string VariableFile(const std::string &Data) { return std::string("\x07\0\0\0", 4) + Data; }

StageWorld::StageWorld() : Root(Scratch.File("root")), Os(Root) {
  MakeFolder("/efi/EFI/BOOT");
  MakeFolder(Efivars);
  MakeFolder("/capsules");
  MakeFolder("/var/lib");
  Os.FatFolders = {"/efi"};
  Os.ImmutableFolders = {Efivars};
  Os.EfivarfsFolders = {Efivars};
  Put(RevisionPath, RevisionFile);
}

std::string StageWorld::Put(const std::string &Path, const std::string &Bytes) {
  fs::create_directories(fs::path(Real(Path)).parent_path());
  std::ofstream(Real(Path), std::ios::binary) << Bytes;
  return Path;
}

void StageWorld::MakeFolder(const std::string &Path) { fs::create_directories(Real(Path)); }

// Target is stored as given, so a link that must resolve needs a path from Real().
void StageWorld::MakeLink(const std::string &Path, const std::string &Target) {
  fs::create_symlink(Target, Real(Path));
}

ToolRun StageWorld::Run(const std::vector<std::string> &Words) {
  std::ostringstream Out, Err;
  int Exit = RunCapsuleStage(Os, Words, Out, Err);
  return {Exit, Out.str(), Err.str()};
}

void StageWorld::StageEarlier(int Hour, int Minute, int Second, const std::vector<std::string> &Capsules) {
  int Now[] = {Os.Hour, Os.Minute, Os.Second};
  Os.Hour = Hour, Os.Minute = Minute, Os.Second = Second;
  std::vector<std::string> Words = {"stage"};
  Words.insert(Words.end(), Capsules.begin(), Capsules.end());
  Run(Words);
  Os.Hour = Now[0], Os.Minute = Now[1], Os.Second = Now[2];
  Os.Calls.clear();
}

Files StageWorld::Snapshot() const {
  Files Found;
  for (const std::string &Top : {std::string("/efi"), Efivars}) {
    for (const fs::directory_entry &Entry : fs::recursive_directory_iterator(Real(Top))) {
      std::string Path = Entry.path().string().substr(Root.size());
      if (Path == RevisionPath) continue;  // the driver's, which no command writes
      // Links are tested first, because is_directory follows a link to its target.
      if (Entry.is_symlink()) {
        Found[Path] = "-> " + fs::read_symlink(Entry.path()).string();
      } else if (Entry.is_directory()) {
        Found[Path] = "<folder>";
      } else if (!Entry.is_regular_file()) {
        Found[Path] = "<special>";
      } else {
        Found[Path] = ReadText(Entry.path().string());
      }
    }
  }
  return Found;
}

}  // namespace stage_world

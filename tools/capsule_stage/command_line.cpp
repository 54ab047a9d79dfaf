// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/command_line.h"

#include "tools/capsule_stage/commands.h"
#include "tools/common/command_line.h"

namespace {

constexpr const char *Tool = "capsule-stage";
constexpr const char *DefaultEfivars = "/sys/firmware/efi/efivars";

constexpr const char *HelpText =
    "Usage: capsule-stage stage [--esp DIR] [--efivars DIR] [--force] [--dry-run] CAPSULE...\n"
    "       capsule-stage status [--esp DIR] [--efivars DIR] [--force]\n"
    "       capsule-stage cancel [--esp DIR] [--efivars DIR] [--force]\n"
    "       capsule-stage -h | --help | --version\n"
    "\n"
    "Stages firmware-update capsules from a running Linux for CapsuleFileStore.efi,\n"
    "which hands them to the platform at the next boot.\n"
    "\n"
    "stage    lays the capsules out as the driver does (one alone, two to 255 behind\n"
    "         an \"LSPC\" header; each file exactly its CapsuleImageSize long), stores\n"
    "         the image as \\BIOS_hhmmss.cap (local time) in the ESP's root, then\n"
    "         writes \"CapsuleUpdateData\" and the hand-off record \"CapsuleUpdateDataHDD\".\n"
    "         The image is written to a temporary file, flushed and renamed before\n"
    "         the record, which commits it; the file of a previous staging is\n"
    "         deleted only after that. A failure leaves the previous staging or\n"
    "         nothing staged, and says which step failed. Refused before anything\n"
    "         changes: an image of 4 GiB or more, or one the ESP has no room for.\n"
    "status   shows the record and the capsules of the file it names.\n"
    "cancel   deletes the record, then the file it names.\n"
    "\n"
    "Every run holds a lock on the efivars folder, so runs never interleave.\n"
    "Only regular files named BIOS_hhmmss.cap or BIOS_hhmmss.tmp in the ESP's\n"
    "root are ever deleted; stage and cancel remove those that interrupted runs\n"
    "left and no record names, saying so for each.\n"
    "\n"
    "--esp DIR      the volume for the file, the root of its file system; by\n"
    "               default the ESP mounted at /efi, /boot/efi or /boot (FAT,\n"
    "               holding an EFI folder)\n"
    "--efivars DIR  where efivarfs is mounted (/sys/firmware/efi/efivars)\n"
    "--force        take an --esp folder that is not the root of a FAT file system,\n"
    "               and an --efivars folder that is not efivarfs\n"
    "--dry-run      print the file name, image size and variable bytes stage would\n"
    "               write, and change nothing\n"
    "-h, --help     print this help\n"
    "--version      print the version\n"
    "Options take their value as the next word or after '=' (--esp=DIR); \"--\"\n"
    "ends the options.\n"
    "\n"
    "Exit status: 0 done (status: a sound staging is pending); 1 a step failed\n"
    "(status: nothing pending); 2 usage error; 3 refused before anything changed\n"
    "(capsules, folders, free space); 4 status: the record or its file is broken.\n";

const std::vector<OptionRule> Rules = {
    {"--esp", "a folder"}, {"--efivars", "a folder"}, {"--force", nullptr}, {"--dry-run", nullptr}};

struct Request {
  std::string Command;
  Places Where{"", DefaultEfivars, false};
  bool DryRun = false;
  std::vector<std::string> Capsules;
};

// Reads the words into Parsed, or says what is wrong with them.
std::string ReadRequest(const CommandLine &Line, Request *Parsed) {
  for (const CommandWord &Word : Line.Words) {
    if (Word.Option.empty() && Parsed->Command.empty()) {
      Parsed->Command = Word.Value;
    } else if (Word.Option.empty()) {
      Parsed->Capsules.push_back(Word.Value);
    } else if (Word.Option == "--force") {
      Parsed->Where.Force = true;
    } else if (Word.Option == "--dry-run") {
      Parsed->DryRun = true;
    } else {
      (Word.Option == "--esp" ? Parsed->Where.Esp : Parsed->Where.Efivars) = Word.Value;
    }
  }
  if (Parsed->Command.empty()) return "expected a command: stage, status or cancel";
  if (Parsed->Command != "stage" && Parsed->Command != "status" && Parsed->Command != "cancel") {
    return "unknown command " + Parsed->Command + "; expected stage, status or cancel";
  }
  bool Staging = Parsed->Command == "stage";
  if (Staging && Parsed->Capsules.empty()) return "stage needs at least one capsule file";
  if (!Staging && !Parsed->Capsules.empty()) return Parsed->Command + " takes no capsule files";
  if (!Staging && Parsed->DryRun) return "--dry-run applies to stage";
  if (Parsed->Where.Force && Parsed->Where.Esp.empty() && Parsed->Where.Efivars == DefaultEfivars) {
    return "--force applies to a folder named with --esp or --efivars";
  }
  return "";
}

}  // namespace

int RunCapsuleStage(SystemCalls &Os, const std::vector<std::string> &Words, std::ostream &Out, std::ostream &Err) {
  CommandLine Line;
  std::optional<int> Answered = AnswerCommonWords(Words, Rules, {Tool, HelpText}, Out, Err, &Line);
  if (Answered) return *Answered;
  Request Parsed;
  std::string Wrong = ReadRequest(Line, &Parsed);
  if (!Wrong.empty()) return UsageError(Err, Tool, Wrong);
  if (Parsed.Command == "stage") return StageCapsules(Os, Parsed.Where, Parsed.Capsules, Parsed.DryRun, Out, Err);
  if (Parsed.Command == "status") return ShowStatus(Os, Parsed.Where, Out, Err);
  return CancelStaging(Os, Parsed.Where, Out, Err);
}

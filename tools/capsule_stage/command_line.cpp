// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/command_line.h"

#include "tools/capsule_stage/commands.h"
#include "tools/common/command_line.h"

namespace {

constexpr const char *Tool = "capsule-stage";
constexpr const char *DefaultEfivars = "/sys/firmware/efi/efivars";

constexpr const char *HelpText =
    "Usage: capsule-stage stage [--esp DIR] [--efivars DIR] [--sysfs DIR] [--state FILE]\n"
    "                           [--certificate FILE] [--force] [--dry-run] CAPSULE...\n"
    "       capsule-stage check [--esp DIR] [--efivars DIR] [--sysfs DIR] [--certificate FILE]\n"
    "                           [--force] [--json] CAPSULE...\n"
    "       capsule-stage status [--esp DIR] [--efivars DIR] [--sysfs DIR] [--state FILE]\n"
    "                            [--force] [--json]\n"
    "       capsule-stage cancel [--esp DIR] [--efivars DIR] [--state FILE] [--force]\n"
    "       capsule-stage -h | --help | --version\n"
    "\n"
    "Stages firmware-update capsules from a running Linux for CapsuleFileStore.efi,\n"
    "which hands them to the platform at the next boot.\n"
    "\n"
    "stage    checks the capsules and the machine as check does, then lays the\n"
    "         capsules out as the driver does (one alone, two to 255 behind an\n"
    "         \"LSPC\" header; each file exactly its CapsuleImageSize long), stores the\n"
    "         image as \\BIOS_hhmmss.cap (local time) in the ESP's root, then writes\n"
    "         \"CapsuleUpdateData\" and the hand-off record \"CapsuleUpdateDataHDD\".\n"
    "         The image is written to a temporary file, flushed and renamed before\n"
    "         the record, which commits it; the file of a previous staging is\n"
    "         deleted only after that. A failure leaves the previous staging or\n"
    "         nothing staged, and says which step failed. A failed check refuses\n"
    "         the staging, a warning does not; refused before anything changes\n"
    "         too: an image of 4 GiB or more. The state file keeps what was staged.\n"
    "check    prints one line per check, pass, warn or fail, and changes nothing:\n"
    "         each capsule's header and, for a firmware-management capsule, every\n"
    "         payload item and its authentication, with --certificate each\n"
    "         image's signature, each target in the firmware's resource table,\n"
    "         the ESP's free space, efivarfs mounted writable, and the driver\n"
    "         (its CapsuleFileStoreRevision variable).\n"
    "status   shows the record and the capsules of the file it names; after the\n"
    "         reboot, what became of each capsule of the last staging: applied,\n"
    "         failed: STATUS, or not processed.\n"
    "cancel   deletes the record, then the file it names, and the state file.\n"
    "\n"
    "Every run holds a lock on the efivars folder, so runs never interleave.\n"
    "Only regular files named BIOS_hhmmss.cap or BIOS_hhmmss.tmp in the ESP's\n"
    "root are ever deleted; stage and cancel remove those that interrupted runs\n"
    "left and no record names, saying so for each.\n"
    "\n"
    "--esp DIR           the volume for the file, the root of its file system; by\n"
    "                    default the ESP mounted at /efi, /boot/efi or /boot (FAT,\n"
    "                    holding an EFI folder)\n"
    "--efivars DIR       where efivarfs is mounted (/sys/firmware/efi/efivars)\n"
    "--sysfs DIR         where sysfs is mounted, for the resource table (/sys)\n"
    "--state FILE        the state file (/var/lib/capsule-stage/staging)\n"
    "--certificate FILE  verify each signed image against this certificate (PEM\n"
    "                    or DER; a PEM file may hold several)\n"
    "--force             take an --esp folder that is not the root of a FAT file\n"
    "                    system and an --efivars folder that is not efivarfs; stage\n"
    "                    goes on past a failed check, but never past a read-only\n"
    "                    efivarfs, an ESP without room, or a signature asked for\n"
    "--dry-run           print the file name, image size and variable bytes stage\n"
    "                    would write, and change nothing\n"
    "--json              check and status: one JSON object instead of the lines\n"
    "-h, --help          print this help\n"
    "--version           print the version\n"
    "Options take their value as the next word or after '=' (--esp=DIR); \"--\"\n"
    "ends the options.\n"
    "\n"
    "Exit status: 0 done (status: a sound staging is pending; check: no check\n"
    "failed); 1 a step failed (status: nothing pending; check: a check failed);\n"
    "2 usage error; 3 refused before anything changed (capsules, folders, a\n"
    "failed check); 4 status: the record or its file is broken.\n";

constexpr const char *DefaultSysfs = "/sys";
constexpr const char *DefaultState = "/var/lib/capsule-stage/staging";

const std::vector<OptionRule> Rules = {
    {"--esp", "a folder"},  {"--efivars", "a folder"},       {"--sysfs", "a folder"},
    {"--state", "a file"},  {"--certificate", "a file"},      {"--force", nullptr},
    {"--dry-run", nullptr}, {"--json", nullptr}};

struct Request {
  std::string Command;
  Options Chosen{"", DefaultEfivars, DefaultSysfs, DefaultState, "", false, false, false};
  std::vector<std::string> Capsules;
};

void ReadOption(const CommandWord &Word, Options *Chosen) {
  if (Word.Option == "--force") {
    Chosen->Force = true;
  } else if (Word.Option == "--dry-run") {
    Chosen->DryRun = true;
  } else if (Word.Option == "--json") {
    Chosen->Json = true;
  } else {
    std::string *Value = Word.Option == "--esp"       ? &Chosen->Esp
                         : Word.Option == "--efivars" ? &Chosen->Efivars
                         : Word.Option == "--sysfs"   ? &Chosen->Sysfs
                         : Word.Option == "--state"   ? &Chosen->State
                                                      : &Chosen->Certificate;
    *Value = Word.Value;
  }
}

// The commands each option applies to, when not to all.
std::string CheckOptionsApply(const Request &Parsed, const CommandLine &Line) {
  const std::string &Command = Parsed.Command;
  bool TakesCapsules = Command == "stage" || Command == "check";
  for (const CommandWord &Word : Line.Words) {
    const std::string &Option = Word.Option;
    if (Option == "--dry-run" && Command != "stage") return "--dry-run applies to stage";
    if (Option == "--json" && Command != "check" && Command != "status") return "--json applies to check and status";
    if (Option == "--certificate" && !TakesCapsules) return "--certificate applies to stage and check";
    if (Option == "--state" && Command == "check") return "--state applies to stage, status and cancel";
    if (Option == "--sysfs" && Command == "cancel") return "--sysfs applies to stage, check and status";
  }
  if (TakesCapsules && Parsed.Capsules.empty()) return Command + " needs at least one capsule file";
  if (!TakesCapsules && !Parsed.Capsules.empty()) return Command + " takes no capsule files";
  bool FoldersNamed = !Parsed.Chosen.Esp.empty() || Parsed.Chosen.Efivars != DefaultEfivars;
  if (Parsed.Chosen.Force && !TakesCapsules && !FoldersNamed) {
    return "--force applies to stage, check, or a folder named with --esp or --efivars";
  }
  return "";
}

// Reads the words into Parsed, or says what is wrong with them.
std::string ReadRequest(const CommandLine &Line, Request *Parsed) {
  for (const CommandWord &Word : Line.Words) {
    if (Word.Option.empty() && Parsed->Command.empty()) {
      Parsed->Command = Word.Value;
    } else if (Word.Option.empty()) {
      Parsed->Capsules.push_back(Word.Value);
    } else {
      ReadOption(Word, &Parsed->Chosen);
    }
  }
  if (Parsed->Command.empty()) return "expected a command: stage, check, status or cancel";
  const std::string &Command = Parsed->Command;
  if (Command != "stage" && Command != "check" && Command != "status" && Command != "cancel") {
    return "unknown command " + Command + "; expected stage, check, status or cancel";
  }
  return CheckOptionsApply(*Parsed, Line);
}

}  // namespace

int RunCapsuleStage(SystemCalls &Os, const std::vector<std::string> &Words, std::ostream &Out, std::ostream &Err) {
  CommandLine Line;
  std::optional<int> Answered = AnswerCommonWords(Words, Rules, {Tool, HelpText}, Out, Err, &Line);
  if (Answered) return *Answered;
  Request Parsed;
  std::string Wrong = ReadRequest(Line, &Parsed);
  if (!Wrong.empty()) return UsageError(Err, Tool, Wrong);
  if (Parsed.Command == "stage") return StageCapsules(Os, Parsed.Chosen, Parsed.Capsules, Out, Err);
  if (Parsed.Command == "check") return CheckCapsuleStaging(Os, Parsed.Chosen, Parsed.Capsules, Out, Err);
  if (Parsed.Command == "status") return ShowStatus(Os, Parsed.Chosen, Out, Err);
  return CancelStaging(Os, Parsed.Chosen, Out, Err);
}

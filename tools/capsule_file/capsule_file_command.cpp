// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_file/capsule_file_command.h"

#include "service/capsule_image.h"
#include "tools/capsule_file/file_view.h"
#include "tools/capsule_file/record_file.h"
#include "tools/common/capsule_listing.h"
#include "tools/common/command_line.h"
#include "tools/common/host_text.h"
#include "tools/common/json_text.h"
#include "tools/common/record_report.h"

namespace {

// Runs one capsule-file call from its words to its exit status. RunCapsuleFile lets the shared
// command-line code answer first, turns the remaining words into a Request, opens the FileView and
// hands it to ListCapsuleFile or DecodeRecord. Both load bytes through that view, test its Failure
// before they print a result, and then write text or one JSON object to Out. The exit status
// follows the driver's check, or a fault found before that check can run.
constexpr const char *Tool = "capsule-file";

// Scripts rely on these values, which HelpText also lists. Status 2, for a usage error, comes from
// UsageError, so a new value must stay clear of it.
constexpr int ExitSound = 0;
constexpr int ExitCorrupt = 1;
constexpr int ExitUnreadable = 3;

constexpr const char *HelpText =
    "Usage: capsule-file [--json] FILE\n"
    "       capsule-file [--json] --record FILE\n"
    "       capsule-file -h | --help | --version\n"
    "\n"
    "capsule-file FILE lists the capsules of a capsule file as the driver\n"
    "writes it: one capsule alone, or several behind an \"LSPC\" header. It\n"
    "prints the layout, the count, each capsule's offset, size and GUID,\n"
    "and whether the layout is sound: every capsule header and every\n"
    "capsule's CapsuleImageSize bytes lie within the file. The check that\n"
    "the driver's LoadCapsules makes judges the file too, and its result is\n"
    "shown. Only the headers are read, not the capsules' contents.\n"
    "\n"
    "capsule-file --record FILE decodes a \"CapsuleUpdateDataHDD\" record: each\n"
    "field, and whether the driver's ReadHandOffRecord accepts it and which\n"
    "file name it then reads. FILE holds the record's bytes, or is the\n"
    "variable's efivarfs file (4 bytes of attributes, then the record), taken\n"
    "as such by its name (NAME-GUID) or its length (164 bytes); the\n"
    "attributes are shown.\n"
    "\n"
    "  --json       print one JSON object instead (fields in capsule-file(1))\n"
    "  -h, --help   print this help\n"
    "  --version    print the version\n"
    "\n"
    "Exit status: 0 for a sound file or an accepted record, 1 for a corrupt\n"
    "file or a refused record, 2 for a usage error, 3 for a file that cannot\n"
    "be read (missing, not a regular file, a failed read).\n";

const std::vector<OptionRule> Rules = {{"--record", nullptr}, {"--json", nullptr}};

struct Request {
  bool Record = false;
  bool Json = false;
  std::string Path;
};

// Returns the usage fault, or an empty string. Options may stand before or after the file, since
// the loop looks at each word by itself.
std::string ReadRequest(const CommandLine &Line, Request *Parsed) {
  size_t Files = 0;
  for (const CommandWord &Word : Line.Words) {
    if (Word.Option == "--record") Parsed->Record = true;
    if (Word.Option == "--json") Parsed->Json = true;
    if (Word.Option.empty()) {
      Parsed->Path = Word.Value;
      ++Files;
    }
  }
  // The loop keeps the last plain word as Path, so the count is what refuses the rest: "--record a
  // b" gives 2 and "--json" alone gives 0, and both are usage errors.
  return Files == 1 ? "" : "expected FILE or --record FILE";
}

int ListCapsuleFile(const std::string &Path, FileView &File, bool Json, std::ostream &Out, std::ostream &Err) {
  // The listing asks for the bytes it needs through this callback, which fills File's image in
  // place, so the pointer passed beside it stays valid throughout.
  CapsuleListing Listing =
      ListCapsules(File.Bytes(), File.Size(), [&File](size_t Offset, size_t Length) { File.Load(Offset, Length); });
  UINTN Count = 0;
  // This check has no callback to load with. It must come after ListCapsules, because it sees just
  // the bytes loaded so far and zeros elsewhere.
  EFI_STATUS Status = JudgeCapsuleImage(File.Bytes(), File.Size(), &Count);
  // Load cannot report to its caller, so a failed read shows up here. Without this test, a listing
  // and a verdict made from unread zeros would be printed as if they described the file.
  if (!File.Failure().empty()) {
    Err << Tool << ": " << File.Failure() << "\n";
    return ExitUnreadable;
  }
  // The driver's status alone decides soundness and the exit status; Listing.Fault is only shown
  // beside it.
  bool Sound = !EFI_ERROR(Status);
  if (Json) {
    JsonObject Object;
    Object.Text("file", Path).Number("size", File.Size()).Text("layout", Listing.Combined ? "combined" : "single");
    if (Listing.Combined) Object.Number("version", Listing.Version);
    Object.Number("declared_count", Listing.DeclaredCount).Json("capsules", CapsulesJson(Listing));
    Object.TextOrNull("fault", Listing.Fault).Text("driver_status", StatusName(Status));
    if (Sound) {
      Object.Number("driver_count", Count).Number("trailing_bytes", Listing.TrailingBytes);
    } else {
      // The keys stay in the object as null, so a reader of the JSON finds them for a corrupt file
      // too; "version" by contrast is left out for a single capsule.
      Object.Null("driver_count").Null("trailing_bytes");
    }
    Out << Object.Flag("sound", Sound).Close() << "\n";
    return Sound ? ExitSound : ExitCorrupt;
  }
  Out << "file: " << Path << ", " << CountOf(File.Size(), "byte") << "\n";
  for (const std::string &Line : DescribeListing(Listing)) Out << Line << "\n";
  if (Sound) {
    Out << "driver: LoadCapsules lists " << CountOf(Count, "capsule") << "\n";
  } else {
    Out << "driver: LoadCapsules refuses the file: " << StatusName(Status) << "\n";
  }
  Out << "layout: " << (Sound ? "sound" : "corrupt") << "\n";
  return Sound ? ExitSound : ExitCorrupt;
}

int DecodeRecord(const std::string &Path, FileView &File, bool Json, std::ostream &Out, std::ostream &Err) {
  // A record is decoded field by field, so the whole file is loaded, unlike in the listing. An
  // empty file loads nothing and goes on as an empty record.
  File.Load(0, File.Size());
  if (!File.Failure().empty()) {
    Err << Tool << ": " << File.Failure() << "\n";
    return ExitUnreadable;
  }
  RecordFile Record = ReadRecordFile(Path, std::vector<UINT8>(File.Bytes(), File.Bytes() + File.Size()));
  // Zeroed because a record with a Fault is never judged. A zero status counts as success, which
  // is why Accepted tests Fault as well as the status.
  RecordVerdict Verdict{};
  if (Record.Fault.empty()) Verdict = JudgeRecord(Record.Data);
  bool Accepted = Record.Fault.empty() && !EFI_ERROR(Verdict.Status);
  if (Json) {
    Out << RecordJson(Path, Record, Verdict) << "\n";
    return Accepted ? ExitSound : ExitCorrupt;
  }
  Out << "record: " << Path << ", " << DescribeLayout(Record) << "\n";
  // Attributes were read only if the efivarfs file was long enough to hold them, which an empty
  // Fault tells.
  if (Record.Efivarfs && Record.Fault.empty()) Out << "attributes: " << AttributesText(Record.Attributes) << "\n";
  if (!Record.Fault.empty()) {
    Out << "refused: " << Record.Fault << "\n";
    return ExitCorrupt;
  }
  for (const std::string &Line : DescribeRecord(Record.Data)) Out << Line << "\n";
  if (!Accepted) {
    Out << "driver: ReadHandOffRecord refuses the record: " << StatusName(Verdict.Status) << "\n";
    if (!Verdict.Reason.empty()) Out << "reason: " << Verdict.Reason << "\n";
    return ExitCorrupt;
  }
  Out << "driver: ReadHandOffRecord reads the file name \"" << Verdict.Name << "\"\n";
  return ExitSound;
}

}  // namespace

int RunCapsuleFile(const std::vector<std::string> &Words, std::ostream &Out, std::ostream &Err) {
  CommandLine Line;
  std::optional<int> Answered = AnswerCommonWords(Words, Rules, {Tool, HelpText}, Out, Err, &Line);
  // A value here means the words are already answered, as for --help or --version, and it is the
  // exit status; Line is used only when there is none.
  if (Answered) return *Answered;
  Request Parsed;
  std::string Wrong = ReadRequest(Line, &Parsed);
  if (!Wrong.empty()) return UsageError(Err, Tool, Wrong);
  FileView File;
  // Open says why it failed but prints nothing. File's destructor releases whatever was opened, on
  // this return and on the later ones.
  std::string Failure = File.Open(Parsed.Path);
  if (!Failure.empty()) {
    Err << Tool << ": " << Failure << "\n";
    return ExitUnreadable;
  }
  return Parsed.Record ? DecodeRecord(Parsed.Path, File, Parsed.Json, Out, Err)
                       : ListCapsuleFile(Parsed.Path, File, Parsed.Json, Out, Err);
}

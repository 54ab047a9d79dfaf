// capsule-file: lists the capsules of a capsule file, or decodes a
// "CapsuleUpdateDataHDD" record, each judged by the driver's own checks.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "service/capsule_image.h"
#include "tools/common/capsule_listing.h"
#include "tools/common/host_text.h"
#include "tools/common/record_report.h"

namespace {

constexpr int ExitSound = 0;
constexpr int ExitCorrupt = 1;
constexpr int ExitUsage = 2;

constexpr const char *HelpText =
    "Usage: capsule-file FILE\n"
    "       capsule-file --record FILE\n"
    "\n"
    "capsule-file FILE lists the capsules of a capsule file as the driver\n"
    "writes it: one capsule alone, or several behind an \"LSPC\" header. It\n"
    "prints the layout, the count, each capsule's offset, size and GUID,\n"
    "and whether the layout is sound: every capsule header and every\n"
    "capsule's CapsuleImageSize bytes lie within the file. The check that\n"
    "the driver's LoadCapsules makes judges the file too, and its result is\n"
    "shown.\n"
    "\n"
    "capsule-file --record FILE decodes a \"CapsuleUpdateDataHDD\" record\n"
    "given as a file of its bytes: each field, and whether the driver's\n"
    "ReadHandOffRecord accepts it and which file name it then reads.\n"
    "\n"
    "Exit status: 0 for a sound file or an accepted record, 1 for a corrupt\n"
    "file or a refused record, 2 for a usage error or an unreadable file.\n";

// An empty file is read successfully as zero bytes; judging its content is left to the callers.
bool ReadWholeFile(const std::string &Path, std::vector<UINT8> *Bytes) {
  std::ifstream Stream(Path, std::ios::binary);
  if (!Stream) return false;
  Bytes->assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
  return !Stream.bad();
}

// Two results are printed side by side: the lines from ListCapsules and the verdict of
// JudgeCapsuleImage. The "layout" line and the exit status follow the second alone, so
// Listing.Fault does not affect them.
int ListCapsuleFile(const std::string &Path, const std::vector<UINT8> &File) {
  CapsuleListing Listing = ListCapsules(File);
  printf("file: %s, %zu bytes\n", Path.c_str(), File.size());
  for (const std::string &Line : DescribeListing(Listing)) printf("%s\n", Line.c_str());

  UINTN Count = 0;
  EFI_STATUS Status = JudgeCapsuleImage(File.data(), File.size(), &Count);
  if (EFI_ERROR(Status)) {
    printf("driver: LoadCapsules refuses the file: %s\n", StatusName(Status).c_str());
  } else {
    printf("driver: LoadCapsules lists %zu capsules\n", static_cast<size_t>(Count));
  }
  bool Sound = !EFI_ERROR(Status);
  printf("layout: %s\n", Sound ? "sound" : "corrupt");
  return Sound ? ExitSound : ExitCorrupt;
}

// The fields are printed before the verdict, so a refused record can still be inspected.
int DecodeRecord(const std::string &Path, const std::vector<UINT8> &Bytes) {
  printf("record: %s, %zu bytes\n", Path.c_str(), Bytes.size());
  for (const std::string &Line : DescribeRecord(Bytes)) printf("%s\n", Line.c_str());
  RecordVerdict Verdict = JudgeRecord(Bytes);
  if (EFI_ERROR(Verdict.Status)) {
    printf("driver: ReadHandOffRecord refuses the record: %s\n", StatusName(Verdict.Status).c_str());
    // Reason may be empty even on a refusal, as RefusalReason returns "" when no fault was
    // reported; the status line then stands alone.
    if (!Verdict.Reason.empty()) printf("reason: %s\n", Verdict.Reason.c_str());
    return ExitCorrupt;
  }
  printf("driver: ReadHandOffRecord reads the file name \"%s\"\n", Verdict.Name.c_str());
  return ExitSound;
}

}  // namespace

int main(int Count, char **Arguments) {
  std::vector<std::string> Words(Arguments + 1, Arguments + Count);
  if (Words.size() == 1 && Words[0] == "--help") {
    fputs(HelpText, stdout);
    return ExitSound;
  }
  bool Record = !Words.empty() && Words[0] == "--record";
  // A first word of "--record" needs exactly one more word, and otherwise there must be one word
  // that does not look like an option. So "-x" is refused, while a lone "-" passes as a file name
  // because its size is 1. The word after "--record" is not tested for a dash. An empty command
  // line fails on the count, before Words[0] would be read.
  if (Words.size() != (Record ? 2u : 1u) || (!Record && Words[0].size() > 1 && Words[0][0] == '-')) {
    fprintf(stderr, "capsule-file: expected FILE or --record FILE (try --help)\n");
    return ExitUsage;
  }
  // The count was checked above, so the last word is the path in both forms.
  const std::string &Path = Words.back();
  std::vector<UINT8> Bytes;
  if (!ReadWholeFile(Path, &Bytes)) {
    fprintf(stderr, "capsule-file: cannot read %s\n", Path.c_str());
    // An unreadable file shares the usage status 2, which keeps 1 for files that were read and
    // then found corrupt or refused.
    return ExitUsage;
  }
  return Record ? DecodeRecord(Path, Bytes) : ListCapsuleFile(Path, Bytes);
}

// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage check: every check a staging runs first, one line each, and
// nothing changed. Where a check cannot be made (no ESP found, say), that is
// a failed line of its own.
#include "tools/capsule_stage/capsule_input.h"
#include "tools/capsule_stage/commands.h"
#include "tools/capsule_stage/pending_staging.h"
#include "tools/capsule_stage/preflight.h"
#include "tools/common/json_text.h"

namespace {

void PrintLines(const std::vector<CheckLine> &Lines, std::ostream &Out) {
  size_t Counts[3] = {};
  for (const CheckLine &Line : Lines) {
    ++Counts[static_cast<int>(Line.Result)];
    Out << VerdictName(Line.Result) << "  " << LineText(Line) << "\n";
  }
  Out << "check: " << Counts[0] << " passed, " << Counts[1] << (Counts[1] == 1 ? " warning, " : " warnings, ")
      << Counts[2] << " failed\n";
}

void PrintJson(const std::vector<CheckLine> &Lines, std::ostream &Out) {
  std::vector<std::string> Items;
  size_t Counts[3] = {};
  for (const CheckLine &Line : Lines) {
    ++Counts[static_cast<int>(Line.Result)];
    Items.push_back(JsonObject()
                        .Text("subject", Line.Subject)
                        .Text("verdict", VerdictName(Line.Result))
                        .Text("reason", Line.Reason)
                        .Flag("binding", Line.Binding)
                        .Close());
  }
  Out << JsonObject()
             .Json("checks", JsonArray(Items))
             .Number("passed", Counts[0])
             .Number("warnings", Counts[1])
             .Number("failed", Counts[2])
             .Close()
      << "\n";
}

// The machine's lines, or the one that says why they cannot be made.
void CheckThisMachine(SystemCalls &Os, const Options &Chosen, uint64_t ImageSize, std::ostream &Err,
                      Preflight *Checks) {
  Folder Esp(Os), Efivars(Os);
  std::string Failure = OpenPlaces(Os, Chosen, &Esp, &Efivars);
  if (!Failure.empty()) {
    Checks->Lines.push_back({"folders", Verdict::Fail, Failure, true});
    return;
  }
  PendingStaging Previous;
  std::vector<Leftover> Leftovers;
  std::unique_ptr<HandOffStore> Variables;
  Failure = LockVariables(Os, Efivars, false, Err);
  if (Failure.empty()) Failure = OpenHandOffStore(Os, Esp, Efivars, &Variables);
  if (Failure.empty()) Failure = ReadPendingStaging(*Variables, &Previous);
  if (Failure.empty()) Failure = FindLeftovers(Os, Esp, Previous.FileName, &Leftovers);
  if (!Failure.empty()) {
    Checks->Lines.push_back({"folders", Verdict::Fail, Failure, true});
    return;
  }
  CheckMachine(Os, Esp, Efivars, *Variables, ImageSize, Leftovers, Previous, Checks);
}

}  // namespace

int CheckCapsuleStaging(SystemCalls &Os, const Options &Chosen, const std::vector<std::string> &Capsules,
                        std::ostream &Out, std::ostream &Err) {
  Preflight Checks;
  CheckCapsules(Os, Capsules, {Chosen.Certificate, Chosen.Sysfs}, &Checks);
  // The image as a whole: its count of capsules and its size, which the
  // layouts alone do not judge.
  CapsuleSet Set;
  std::string Refusal = OpenCapsules(Os, Capsules, &Set);
  if (!Refusal.empty() && !AnyFails(Checks.Lines)) Checks.Lines.push_back({"image", Verdict::Fail, Refusal, true});
  if (Refusal.empty()) CheckThisMachine(Os, Chosen, Set.ImageSize, Err, &Checks);
  if (Chosen.Json) {
    PrintJson(Checks.Lines, Out);
  } else {
    PrintLines(Checks.Lines, Out);
  }
  return AnyFails(Checks.Lines) ? ExitCheckFailed : ExitDone;
}

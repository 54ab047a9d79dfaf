// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/preflight.h"

#include "tools/capsule_stage/driver_presence.h"
#include "tools/capsule_stage/free_space.h"
#include "tools/capsule_stage/image_signatures.h"
#include "tools/capsule_stage/pending_staging.h"

namespace {

void Append(std::vector<CheckLine> *Lines, const std::vector<CheckLine> &More) {
  Lines->insert(Lines->end(), More.begin(), More.end());
}

// A signature that was asked for and does not verify stops a staging even
// with --force.
std::vector<CheckLine> Binding(std::vector<CheckLine> Lines) {
  for (CheckLine &Line : Lines) Line.Binding = true;
  return Lines;
}

}  // namespace

void CheckCapsules(SystemCalls &Os, const std::vector<std::string> &Paths, const CheckOptions &Options,
                   Preflight *Checks) {
  std::string Failure = ReadResourceTable(Os, Options.Sysfs, &Checks->Table);
  if (!Failure.empty()) Checks->Lines.push_back({"resource table", Verdict::Fail, Failure});
  TrustedCertificates Trusted;
  bool Verifies = !Options.Certificate.empty();
  if (Verifies) {
    Failure = LoadCertificates(Os, Options.Certificate, &Trusted);
    if (!Failure.empty()) Checks->Lines.push_back({"certificate " + Options.Certificate, Verdict::Fail, Failure, true});
    Verifies = Failure.empty();
  }
  bool TableMissingSaid = false;  // one line says it for every capsule
  for (const std::string &Path : Paths) {
    CapsuleLayout &Layout = Checks->Layouts.emplace_back(ReadCapsuleLayout(Os, Path));
    Append(&Checks->Lines, Layout.Lines);
    if (Verifies) Append(&Checks->Lines, Binding(VerifyImageSignatures(Os, Layout, Trusted)));
    if (TableMissingSaid) continue;
    std::vector<CheckLine> Targets = CheckTargets(Checks->Table, Layout);
    if (!Checks->Table.Present && !Targets.empty()) {
      Targets[0].Subject = "resource table";
      TableMissingSaid = true;
    }
    Append(&Checks->Lines, Targets);
  }
}

void CheckMachine(SystemCalls &Os, const Folder &Esp, const Folder &Efivars, const HandOffStore &Variables,
                  uint64_t ImageSize, const std::vector<Leftover> &Leftovers, const PendingStaging &Previous,
                  Preflight *Checks) {
  Checks->Lines.push_back(CheckFreeSpace(Os, Esp, ImageSize, Leftovers, Previous));
  Checks->Lines.push_back(Variables.Describe(Os));
  Checks->Lines.push_back(CheckDriverPresence(Os, Efivars));
}

std::string LineText(const CheckLine &Line) { return Line.Subject + ": " + Line.Reason; }

std::string JudgeChecks(const std::vector<CheckLine> &Lines, bool Force, std::ostream &Err) {
  bool Stops = false, Forcible = true;
  for (const CheckLine &Line : Lines) {
    if (Line.Result != Verdict::Fail) continue;
    if (Force && !Line.Binding) {
      Err << "capsule-stage: warning: " << LineText(Line) << " (--force goes on)\n";
      continue;
    }
    Err << "capsule-stage: " << LineText(Line) << "\n";
    Stops = true;
    Forcible = Forcible && !Line.Binding;
  }
  if (!Stops) return "";
  return std::string("a check failed, so nothing is staged") + (Forcible ? "; --force stages all the same" : "");
}

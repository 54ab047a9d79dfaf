// SPDX-License-Identifier: BSD-2-Clause
// One line of capsule-stage's checks, as `check` prints it and --json gives
// it: what was checked, pass, warn or fail, and why. The pre-flight units
// (fmp_capsule, image_signatures, resource_table, driver_presence) return
// their findings as these lines; a failed line refuses a staging, a warning
// does not.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

enum class Verdict { Pass, Warn, Fail };

struct CheckLine {
  std::string Subject;  // what was checked: "capsule fw.cap", "capsule fw.cap image 1 signature"
  Verdict Result;
  std::string Reason;
  bool Binding = false;  // a failure that --force does not go past
};

inline const char *VerdictName(Verdict Result) {
  return Result == Verdict::Pass ? "pass" : Result == Verdict::Warn ? "warn" : "fail";
}

inline bool AnyFails(const std::vector<CheckLine> &Lines) {
  return std::any_of(Lines.begin(), Lines.end(), [](const CheckLine &Line) { return Line.Result == Verdict::Fail; });
}

// SPDX-License-Identifier: BSD-2-Clause
// The four commands of capsule-stage. Each prints what it did on Out and
// what failed on Err, and returns the exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/capsule_stage/file_io.h"

// Exit statuses; a usage error is ExitUsage, 2 (tools/common/command_line.h).
constexpr int ExitDone = 0;         // staged; a sound staging is pending; none is left; no check failed
constexpr int ExitFailed = 1;       // stage, cancel: a step failed, and the message tells what is left
constexpr int ExitNonePending = 1;  // status: no staging is pending
constexpr int ExitCheckFailed = 1;  // check: a check failed
constexpr int ExitRefused = 3;      // capsules, folders or checks refused before anything changed
constexpr int ExitBroken = 4;       // status: the record or the file it names is broken

// What the options choose: the places a command works in, and how.
struct Options {
  std::string Esp;  // empty: the mounted ESP
  std::string Efivars;
  std::string Sysfs;  // where the firmware's resource table is read
  std::string State;  // the state file of the last staging
  std::string Certificate;  // empty: no signature is verified
  bool Force = false;  // take other folders, and go past the checks that allow it
  bool DryRun = false;
  bool Json = false;
};

// Prints "capsule-stage: Why" on Err; ExitRefused.
int Refuse(std::ostream &Err, const std::string &Why);

// Opens both folders, or says why not.
std::string OpenPlaces(SystemCalls &Os, const Options &Chosen, Folder *Esp, Folder *Efivars);

// Takes the lock that serialises every capsule-stage on these variables, on
// the efivars folder itself: exclusive for a run that changes anything,
// shared for one that only reads. A run that must wait says so on Err. The
// lock holds until the folder is closed, or the process ends.
std::string LockVariables(SystemCalls &Os, const Folder &Efivars, bool Exclusive, std::ostream &Err);

int StageCapsules(SystemCalls &Os, const Options &Chosen, const std::vector<std::string> &Capsules, std::ostream &Out,
                  std::ostream &Err);
int CheckCapsuleStaging(SystemCalls &Os, const Options &Chosen, const std::vector<std::string> &Capsules,
                        std::ostream &Out, std::ostream &Err);
int ShowStatus(SystemCalls &Os, const Options &Chosen, std::ostream &Out, std::ostream &Err);
int CancelStaging(SystemCalls &Os, const Options &Chosen, std::ostream &Out, std::ostream &Err);

// SPDX-License-Identifier: BSD-2-Clause
// The three commands of capsule-stage. Each prints what it did on Out and
// what failed on Err, and returns the exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/capsule_stage/file_io.h"

// Exit statuses; a usage error is ExitUsage, 2 (tools/common/command_line.h).
constexpr int ExitDone = 0;         // staged; a sound staging is pending; none is left
constexpr int ExitFailed = 1;       // stage, cancel: a step failed, and the message tells what is left
constexpr int ExitNonePending = 1;  // status: no staging is pending
constexpr int ExitRefused = 3;      // capsules or folders refused before anything changed
constexpr int ExitBroken = 4;       // status: the record or the file it names is broken

// The folders a command works in.
struct Places {
  std::string Esp;  // empty: the mounted ESP
  std::string Efivars;
  bool Force;  // take folders that are not the root of a FAT volume and efivarfs
};

// Prints "capsule-stage: Why" on Err; ExitRefused.
int Refuse(std::ostream &Err, const std::string &Why);

// Opens both folders, or says why not.
std::string OpenPlaces(SystemCalls &Os, const Places &Where, Folder *Esp, Folder *Efivars);

// Takes the lock that serialises every capsule-stage on these variables, on
// the efivars folder itself: exclusive for a run that changes anything,
// shared for one that only reads. A run that must wait says so on Err. The
// lock holds until the folder is closed, or the process ends.
std::string LockVariables(SystemCalls &Os, const Folder &Efivars, bool Exclusive, std::ostream &Err);

int StageCapsules(SystemCalls &Os, const Places &Where, const std::vector<std::string> &Capsules, bool DryRun,
                  std::ostream &Out, std::ostream &Err);
int ShowStatus(SystemCalls &Os, const Places &Where, std::ostream &Out, std::ostream &Err);
int CancelStaging(SystemCalls &Os, const Places &Where, std::ostream &Out, std::ostream &Err);

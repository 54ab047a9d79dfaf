// SPDX-License-Identifier: BSD-2-Clause
// The staging that the hand-off record in efivars describes. The record is
// outside input (anything with root access may write it), so it is judged
// by the driver's own record check, and the file it names is used only when
// the driver would open it: a plain file in the ESP's root directory.
#pragma once

#include <string>

#include "tools/capsule_stage/hand_off_store.h"
#include "tools/common/record_report.h"

extern const std::string RecordFileName;  // "CapsuleUpdateDataHDD-" and the GUID
extern const std::string FlagFileName;    // "CapsuleUpdateData-" and the GUID

struct PendingStaging {
  StoredVariable Record;
  RecordVerdict Verdict;  // meaningful when the record exists and holds its attributes
  std::string FileName;   // in the ESP's root, when the record names one the driver opens; else empty
  std::string Fault;      // why the record cannot hand anything over; empty when it can
};

// Reads and judges the record; what fails is only the reading.
std::string ReadPendingStaging(HandOffStore &Variables, PendingStaging *Pending);

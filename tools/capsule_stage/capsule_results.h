// SPDX-License-Identifier: BSD-2-Clause
// The results the firmware leaves after processing capsules, as efivarfs
// shows them under EfiCapsuleReportGuid: Capsule0000 to CapsuleFFFF (the
// index in hexadecimal), each an EFI_CAPSULE_RESULT_VARIABLE_HEADER and, for
// a firmware-management capsule, EFI_CAPSULE_RESULT_VARIABLE_FMP; CapsuleMax,
// the highest index the firmware uses before it starts again at 0; and
// CapsuleLast, the one it wrote last. The variables are outside input:
// anything that is not a sound result is reported, never taken for one.
//
// Use: ReadCapsuleResults in `status` (and at staging, for what results
// there were before; see staging_state.h); each result's fields are data
// for --json, StatusName (host_text.h) names its status.
#pragma once

#include <string>
#include <vector>

#include "tools/capsule_stage/file_io.h"

struct CapsuleResult {
  std::string Name;  // "Capsule000A"
  UINT16 Index;
  std::vector<UINT8> Header;  // the header's bytes as stored, by which a later reading knows it again
  EFI_GUID CapsuleGuid;
  bool TimeKnown;  // CapsuleProcessed holds a date and a time of day
  EFI_TIME Processed;
  EFI_STATUS Status;
  bool Fmp;  // the firmware-management fields follow
  UINT8 PayloadIndex;
  UINT8 UpdateImageIndex;
  EFI_GUID UpdateImageTypeId;
  std::string CapsuleFileName;  // UTF-8
  std::string CapsuleTarget;
};

struct CapsuleResults {
  bool MaxKnown = false;  // CapsuleMax holds "Capsule" and four hexadecimal digits
  UINT16 Max = 0;
  bool LastKnown = false;
  UINT16 Last = 0;
  std::vector<CapsuleResult> Results;  // by index
  std::vector<std::string> Faults;     // each variable that is not sound, with why
};

// Reads CapsuleMax and CapsuleLast, then every result up to CapsuleMax or,
// when CapsuleMax is not known, those from Capsule0000 up to the first
// missing one. Empty, or the reading that failed.
std::string ReadCapsuleResults(SystemCalls &Os, const Folder &Efivars, CapsuleResults *Results);

// "Capsule" and the index in four upper-case hexadecimal digits.
std::string ResultVariableName(UINT16 Index);

// "2024-05-06 23:05:09", then " UTC+01:00" when the time zone is given.
std::string TimeText(const EFI_TIME &Time);

// SPDX-License-Identifier: BSD-2-Clause
// The UEFI result variables a platform writes once it has processed the
// capsules handed to it: Capsule0000, Capsule0001, ... under the capsule
// report GUID {39B68C46-F7FB-441B-B6EC-16B0F69821F3}, each a result header
// (its total size, the capsule's GUID, when it was processed and the status)
// and, for a firmware-management capsule, the result of its first payload
// (the image type and index, the capsule's file name and an empty target);
// then CapsuleLast, the name of the last one, and CapsuleMax, that of the
// highest the platform uses, each eleven UTF-16 characters without a NUL. The
// stand-in writes them after a retrieval for Linux to read (linux-results).
#pragma once

#include "platform/uefi_services.h"

struct CapsuleOutcome {
  const EFI_CAPSULE_HEADER *Capsule;
  EFI_STATUS Status;  // what processing it came to
};

// Writes one result variable per outcome, from Capsule0000 on, then
// CapsuleLast and CapsuleMax, with the non-volatile, boot-service and
// runtime attributes. FileName names the file the capsules came from.
// Returns EFI_SUCCESS or the first failing SetVariable's (or allocation's)
// status.
EFI_STATUS WriteCapsuleResults(EFI_SYSTEM_TABLE *SystemTable, const CapsuleOutcome *Outcomes, UINTN Count,
                               const CHAR16 *FileName);

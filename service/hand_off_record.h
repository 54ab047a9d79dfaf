// SPDX-License-Identifier: BSD-2-Clause
// The "CapsuleUpdateDataHDD" record as bytes: building it and reading the
// stored name back with the service's checks. No firmware call, so that the
// service, the host tools and OS-side tools read a record alike.
#pragma once

#include "include/capsule_file_store/formats.h"
#include "platform/uefi_types.h"

// The record's name field: 64 UCS-2 characters.
constexpr UINTN HandOffNameFieldSize = sizeof(DiskCapsuleRecord::FileName);

// Builds the record as the service stores it: zero but for the low 32 bits
// of ImageSize and a copy of the whole name field (the name, its NUL and
// whatever follows it).
VOID EncodeHandOffRecord(UINT64 ImageSize, const CHAR16 *NameField, DiskCapsuleRecord *Record);

// Why a record is refused.
enum class HandOffRecordFault : UINT8 {
  None,
  TooShort,          // ends before the name's first character
  ReservedNotZero,   // Reserved1 is not zero
  NameUnterminated,  // no NUL within the name field and the bytes given
};

// Characters of the stored name before its NUL, reading no further than the
// name field or the Size bytes; *Terminated tells whether the NUL was found.
UINTN MeasureStoredName(const UINT8 *Record, UINTN Size, bool *Terminated);

// Checks Size bytes of a record and copies the stored name into NameField
// (HandOffNameFieldSize bytes): cleared, then the name and its NUL. Bytes
// behind the name field are ignored.
//   EFI_SUCCESS
//   EFI_UNSUPPORTED  *Fault says why; NameField is untouched
EFI_STATUS DecodeHandOffRecord(const UINT8 *Record, UINTN Size, CHAR16 *NameField, HandOffRecordFault *Fault);

// The stored name comes from a variable that the running OS can write: only
// a plain file in the root directory ("\NAME", not "\." or "\..") is opened.
bool IsRootFileName(const CHAR16 *Name);

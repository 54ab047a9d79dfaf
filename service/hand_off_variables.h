// SPDX-License-Identifier: BSD-2-Clause
// Writing, reading and withdrawing the two non-volatile variables that carry
// the capsule file's name and size across a reset (hand_off_names.h).
#pragma once

#include "platform/uefi_types.h"
#include "service/hand_off_names.h"

// Stores the record (the whole 128-byte name buffer travels with it), then
// "CapsuleUpdateData" as a UINT64 0 unless it already holds exactly that
// under the same attributes. Returns the first failing SetVariable's status,
// else EFI_SUCCESS.
EFI_STATUS WriteHandOffVariables(UINTN ImageSize, const CHAR16 *NameBuffer);

// Reads the record's file name into the 128-byte NameBuffer (cleared, then the
// name and its NUL). EFI_UNSUPPORTED when the variable is missing or
// unreadable, shorter than its name's first character, has non-zero
// Reserved1, or holds no NUL within the name field; NameBuffer is then
// untouched.
EFI_STATUS ReadHandOffRecord(CHAR16 *NameBuffer);

// Deletes the record unless there is none or it names another file than the
// one in the 128-byte NameBuffer (a record that cannot be read is deleted too). A save
// is about to replace that file, and until the next commit the record would
// otherwise hand out bytes that were never committed.
//   EFI_SUCCESS  no record that may name the file is left
//   other        the failing deletion's status; the file must stay as it is
EFI_STATUS WithdrawHandOffRecord(const CHAR16 *NameBuffer);

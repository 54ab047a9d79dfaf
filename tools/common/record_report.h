// SPDX-License-Identifier: BSD-2-Clause
// The fields of a "CapsuleUpdateDataHDD" record, and the driver's verdict.
#pragma once

#include <string>
#include <vector>

#include "platform/uefi_types.h"

struct RecordVerdict {
  EFI_STATUS Status;   // of ReadHandOffRecord on these bytes
  std::string Name;    // the name it read, on success
  std::string Reason;  // why it refuses, on failure
  bool RootFile;       // the name read is one the driver opens: a plain file in the root directory
};

// A DiskCapsuleRecord field as the report shows it: a number in hexadecimal
// ("0x000000B0"), bytes ("00 00 ..."), or the name's characters.
struct RecordField {
  std::string Name;
  bool Present;      // the bytes reach it (for the name: its first character)
  std::string Text;  // when present
};

// The record's fields in their order, FileName last; *NameTerminated tells
// whether the name's NUL lies within the name field and the bytes.
std::vector<RecordField> ReadRecordFields(const std::vector<UINT8> &Bytes, bool *NameTerminated);

// One line per DiskCapsuleRecord field, "(missing)" for those the bytes do
// not reach, and a line for bytes beyond the record.
std::vector<std::string> DescribeRecord(const std::vector<UINT8> &Bytes);

// What ReadHandOffRecord makes of the bytes as the variable's value: the
// driver's own record check.
RecordVerdict JudgeRecord(const std::vector<UINT8> &Bytes);

// The fields of a "CapsuleUpdateDataHDD" record, and the driver's verdict.
#pragma once

#include <string>
#include <vector>

#include "platform/uefi_types.h"

struct RecordVerdict {
  EFI_STATUS Status;   // of ReadHandOffRecord on these bytes
  std::string Name;    // the name it read, on success
  std::string Reason;  // why it refuses, on failure
};

// One line per DiskCapsuleRecord field, "(missing)" for those the bytes do
// not reach, and a line for bytes beyond the record.
std::vector<std::string> DescribeRecord(const std::vector<UINT8> &Bytes);

// What ReadHandOffRecord makes of the bytes as the variable's value: the
// driver's own record check.
RecordVerdict JudgeRecord(const std::vector<UINT8> &Bytes);

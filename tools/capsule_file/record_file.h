// SPDX-License-Identifier: BSD-2-Clause
// A "CapsuleUpdateDataHDD" record given as a file: its bare bytes, or the
// variable's file in efivarfs, where a running Linux shows it as 4 bytes of
// attributes and then the record.
#pragma once

#include <string>
#include <vector>

#include "platform/uefi_types.h"
#include "tools/common/record_report.h"

struct RecordFile {
  size_t FileSize;
  bool Efivarfs;            // named NAME-GUID, or 4 + 160 bytes long
  UINT32 Attributes;        // of an efivarfs file
  std::vector<UINT8> Data;  // the record's bytes
  std::string Fault;        // an efivarfs file too short for its attributes; empty otherwise
};

RecordFile ReadRecordFile(const std::string &Path, const std::vector<UINT8> &Bytes);

// "164 bytes, an efivarfs file: 4 bytes of attributes, then 160 of the
// record", or "160 bytes".
std::string DescribeLayout(const RecordFile &Record);

// "0x00000007 (non-volatile, boot service access, runtime access)".
std::string AttributesText(UINT32 Attributes);

// The record as capsule-file --record --json prints it.
std::string RecordJson(const std::string &Path, const RecordFile &Record, const RecordVerdict &Verdict);

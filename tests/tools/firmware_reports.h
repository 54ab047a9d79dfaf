// SPDX-License-Identifier: BSD-2-Clause
// What the firmware reports to a running Linux, laid out in a StageWorld's
// folders as Linux shows it: the resource table's entries under
// /sys/firmware/efi/esrt/entries/entryN (each value a line of text, as the
// kernel prints it), and the capsule result variables in efivarfs (the
// attributes, then the data).
#pragma once

#include <cstdio>
#include <string>

#include "tests/tools/fmp_bytes.h"
#include "tests/tools/stage_world.h"

namespace firmware_reports {

inline const std::string Esrt = "/sys/firmware/efi/esrt";
inline const std::string ReportGuidText = "39b68c46-f7fb-441b-b6ec-16b0f69821f3";
inline const std::string OtherGuidText = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
inline const std::string OtherGuidBytes("\x3D\x2C\x1B\x0A\x5F\x4E\x6B\x4A\x8C\x7D\x9E\x0F\x1A\x2B\x3C\x4D", 16);

struct Entry {
  std::string FwClass;  // lower case, as the kernel prints it
  unsigned Type = 1;    // system firmware
  unsigned Version = 5;
  unsigned Lowest = 1;
  unsigned Flags = 0x10000;
  unsigned LastVersion = 4;
  unsigned LastStatus = 0;
};

inline void PutEntry(stage_world::StageWorld &World, int Index, const Entry &Values) {
  std::string Folder = Esrt + "/entries/entry" + std::to_string(Index) + "/";
  char Flags[16];
  snprintf(Flags, sizeof(Flags), "0x%x\n", Values.Flags);
  World.Put(Folder + "fw_class", Values.FwClass + "\n");
  World.Put(Folder + "fw_type", std::to_string(Values.Type) + "\n");
  World.Put(Folder + "fw_version", std::to_string(Values.Version) + "\n");
  World.Put(Folder + "lowest_supported_fw_version", std::to_string(Values.Lowest) + "\n");
  World.Put(Folder + "capsule_flags", Flags);
  World.Put(Folder + "last_attempt_version", std::to_string(Values.LastVersion) + "\n");
  World.Put(Folder + "last_attempt_status", std::to_string(Values.LastStatus) + "\n");
}

struct Time {
  unsigned Year = 2024, Month = 5, Day = 6, Hour = 23, Minute = 5, Second = 9;
  int16_t Zone = 0x07FF;  // unspecified
};

inline std::string TimeBytes(const Time &When) {
  using fmp_bytes::Uint16Bytes;
  return Uint16Bytes(static_cast<uint16_t>(When.Year)) + static_cast<char>(When.Month) + static_cast<char>(When.Day) +
         static_cast<char>(When.Hour) + static_cast<char>(When.Minute) + static_cast<char>(When.Second) + '\0' +
         Uint32Bytes(0) + Uint16Bytes(static_cast<uint16_t>(When.Zone)) + '\0' + '\0';
}

// EFI_CAPSULE_RESULT_VARIABLE_HEADER, VariableTotalSize counting Rest, then Rest.
inline std::string Result(const std::string &CapsuleGuid, uint64_t Status, const Time &When = {},
                          const std::string &Rest = "") {
  return Uint32Bytes(static_cast<uint32_t>(48 + Rest.size())) + Uint32Bytes(0) + CapsuleGuid + TimeBytes(When) +
         fmp_bytes::Uint64Bytes(Status) + Rest;
}

inline std::string Utf16(const std::string &Text) {
  std::string Bytes;
  for (char Character : Text) Bytes += std::string{Character, '\0'};
  return Bytes + std::string(2, '\0');
}

// EFI_CAPSULE_RESULT_VARIABLE_FMP with its two texts.
inline std::string FmpFields(const std::string &ImageType, uint8_t Index, uint8_t Payload = 0,
                             const std::string &FileName = "\\BIOS_230500.cap", const std::string &Target = "") {
  return fmp_bytes::Uint16Bytes(1) + static_cast<char>(Payload) + static_cast<char>(Index) + ImageType +
         Utf16(FileName) + Utf16(Target);
}

inline std::string VariablePath(const std::string &Name) {
  return stage_world::Efivars + "/" + Name + "-" + ReportGuidText;
}

inline void PutVariable(stage_world::StageWorld &World, const std::string &Name, const std::string &Data) {
  World.Put(VariablePath(Name), stage_world::VariableFile(Data));
}

// CapsuleMax or CapsuleLast naming "CapsuleNNNN", as UTF-16 without a NUL.
inline void PutIndex(stage_world::StageWorld &World, const std::string &Name, const std::string &Value) {
  std::string Text = Utf16(Value);
  PutVariable(World, Name, Text.substr(0, Text.size() - 2));
}

}  // namespace firmware_reports

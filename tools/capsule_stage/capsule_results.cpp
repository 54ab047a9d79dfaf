// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/capsule_results.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/uefi_services.h"
#include "support/text_readers.h"
#include "tools/capsule_stage/update_formats.h"
#include "tools/capsule_stage/variable_files.h"
#include "tools/common/host_text.h"

namespace {

// Collects the capsule results that the firmware left in efivarfs variables. ReadCapsuleResults
// reads the two index variables, then goes through the numbered ones in order, and ReadResult
// decodes each. Two kinds of trouble are kept apart: a variable that cannot be read ends the run
// and is returned, while one with malformed contents adds a line to Faults and the run goes on.
// Sizes stored in a variable are checked against the bytes held before anything is read by them.
constexpr UINT32 HighestIndex = 0xFFFF;
constexpr INT16 FurthestTimeZone = 1440;  // minutes either side of UTC

// efivarfs writes the GUID in lower case.
std::string LowerCase(std::string Text) {
  for (char &Character : Text) Character = static_cast<char>(tolower(static_cast<unsigned char>(Character)));
  return Text;
}

// The name's own case is kept, as in "CapsuleMax-" followed by the GUID; only the GUID is lowered.
std::string VariableFile(const std::string &Name) { return Name + "-" + LowerCase(GuidText(EfiCapsuleReportGuid)); }

// "CapsuleNNNN" in UTF-16, with or without a closing NUL; false for anything else.
bool ReadIndexName(const std::vector<UINT8> &Data, UINT16 *Index) {
  constexpr char Prefix[] = "Capsule";
  // 7 letters and 4 digits make 11 characters, so the data must be 22 bytes, or 24 with the NUL.
  constexpr size_t Characters = sizeof(Prefix) - 1 + 4;
  bool Terminated = Data.size() == 2 * (Characters + 1) && Data[2 * Characters] == 0 && Data[2 * Characters + 1] == 0;
  if (Data.size() != 2 * Characters && !Terminated) return false;
  std::string Text;
  for (size_t Position = 0; Position < Characters; ++Position) {
    // The high byte of each little-endian character must be 0, or the cast below would turn a
    // non-ASCII character into a matching one.
    if (Data[2 * Position + 1] != 0) return false;
    Text += static_cast<char>(Data[2 * Position]);
  }
  if (Text.compare(0, sizeof(Prefix) - 1, Prefix) != 0) return false;
  UINT32 Value = 0;
  for (size_t Position = sizeof(Prefix) - 1; Position < Characters; ++Position) {
    if (!isxdigit(static_cast<unsigned char>(Text[Position]))) return false;
    // Each digit shifts the earlier ones up by four bits: "001F" gives 0, 0, 1 and then 31.
    Value = Value << 4 | static_cast<UINT32>(HexDigitValue(static_cast<CHAR16>(Text[Position])));
  }
  *Index = static_cast<UINT16>(Value);
  return true;
}

// Reads CapsuleMax or CapsuleLast; *Known tells whether it holds an index.
std::string ReadIndexVariable(SystemCalls &Os, const Folder &Efivars, const char *Name, bool *Known, UINT16 *Index,
                              std::vector<std::string> *Faults) {
  StoredVariable Variable;
  std::string Failure = ReadVariable(Os, Efivars, VariableFile(Name), &Variable);
  // A missing variable is no fault: *Known keeps the false its caller set.
  if (!Failure.empty() || !Variable.Exists) return Failure;
  *Known = ReadIndexName(Variable.Data, Index);
  if (!*Known) Faults->push_back(std::string(Name) + " does not hold \"Capsule\" and four hexadecimal digits");
  return "";
}

// Checks ranges only, so 31 is accepted as a day in any month. A zeroed time fails by its year.
bool IsTimeOfDay(const EFI_TIME &Time) {
  bool Zone = Time.TimeZone == EFI_UNSPECIFIED_TIMEZONE ||
              (Time.TimeZone >= -FurthestTimeZone && Time.TimeZone <= FurthestTimeZone);
  return Time.Year >= 1900 && Time.Month >= 1 && Time.Month <= 12 && Time.Day >= 1 && Time.Day <= 31 &&
         Time.Hour < 24 && Time.Minute < 60 && Time.Second < 60 && Zone;
}

// The UTF-16 text from Offset up to its NUL, which must lie before End; the
// offset after the NUL, or 0 when there is none.
size_t ReadText(const std::vector<UINT8> &Data, size_t Offset, size_t End, std::string *Text) {
  std::u16string Characters;
  // Both bytes of a character must lie before End, so an odd byte left at the end is never read. 0
  // can stand for failure because texts begin behind the result's header.
  for (; Offset + 2 <= End; Offset += 2) {
    char16_t Character = static_cast<char16_t>(Data[Offset] | Data[Offset + 1] << 8);
    if (Character == 0) {
      *Text = Ucs2ToUtf8(Characters);
      return Offset + 2;
    }
    Characters += Character;
  }
  return 0;
}

// The firmware-management fields from Offset; the fault, or "".
std::string ReadFmpFields(const std::vector<UINT8> &Data, size_t End, CapsuleResult *Result) {
  EFI_CAPSULE_RESULT_VARIABLE_FMP Fields;
  size_t Offset = sizeof(EFI_CAPSULE_RESULT_VARIABLE_HEADER);
  // The caller must have made sure that the fields lie within Data; nothing here checks it.
  memcpy(&Fields, Data.data() + Offset, sizeof(Fields));
  if (Fields.Version != CapsuleResultFmpVersion) {
    return "its firmware-management fields have version " + std::to_string(Fields.Version) + ", not " +
           std::to_string(CapsuleResultFmpVersion);
  }
  Offset = ReadText(Data, Offset + sizeof(Fields), End, &Result->CapsuleFileName);
  // CapsuleTarget begins right after the NUL of CapsuleFileName, so it can be found only if the
  // first text ended. An empty text is valid and takes just its two NUL bytes.
  if (Offset != 0) Offset = ReadText(Data, Offset, End, &Result->CapsuleTarget);
  if (Offset == 0) return "its CapsuleFileName and CapsuleTarget do not both end within VariableTotalSize";
  Result->Fmp = true;
  Result->PayloadIndex = Fields.PayloadIndex;
  Result->UpdateImageIndex = Fields.UpdateImageIndex;
  Result->UpdateImageTypeId = Fields.UpdateImageTypeId;
  return "";
}

// The result that Data holds; the fault, or "".
std::string ReadResult(const std::vector<UINT8> &Data, CapsuleResult *Result) {
  EFI_CAPSULE_RESULT_VARIABLE_HEADER Header;
  if (Data.size() < sizeof(Header)) {
    return "it holds " + std::to_string(Data.size()) + " bytes, fewer than the " + std::to_string(sizeof(Header)) +
           " of a result";
  }
  memcpy(&Header, Data.data(), sizeof(Header));
  // VariableTotalSize is the End for the texts, so it may not exceed the bytes held. It may be
  // smaller: the bytes after it are then ignored.
  if (Header.VariableTotalSize < sizeof(Header) || Header.VariableTotalSize > Data.size()) {
    return "its VariableTotalSize " + std::to_string(Header.VariableTotalSize) + " lies outside its " +
           std::to_string(sizeof(Header)) + " to " + std::to_string(Data.size()) + " bytes";
  }
  Result->Header.assign(Data.begin(), Data.begin() + sizeof(Header));
  Result->CapsuleGuid = Header.CapsuleGuid;
  Result->Processed = Header.CapsuleProcessed;
  Result->TimeKnown = IsTimeOfDay(Header.CapsuleProcessed);
  Result->Status = Header.CapsuleStatus;
  // A firmware-management result too short for its extra fields is still returned, with Fmp left
  // false. The size test is what lets ReadFmpFields copy them without a check.
  bool Fmp = SameGuid(Header.CapsuleGuid, EfiFirmwareManagementCapsuleIdGuid) &&
             Header.VariableTotalSize >= sizeof(Header) + sizeof(EFI_CAPSULE_RESULT_VARIABLE_FMP);
  return Fmp ? ReadFmpFields(Data, Header.VariableTotalSize, Result) : "";
}

}  // namespace

std::string ResultVariableName(UINT16 Index) {
  char Name[16];
  // Upper-case digits, padded to four: 31 gives "Capsule001F".
  snprintf(Name, sizeof(Name), "Capsule%04X", Index);
  return Name;
}

std::string TimeText(const EFI_TIME &Time) {
  char Text[48];
  snprintf(Text, sizeof(Text), "%04u-%02u-%02u %02u:%02u:%02u", Time.Year, Time.Month, Time.Day, Time.Hour, Time.Minute,
           Time.Second);
  if (Time.TimeZone == EFI_UNSPECIFIED_TIMEZONE) return Text;
  // The sign is taken off before the division, as the remainder of a negative number is negative:
  // -330 gives 5 and 30, shown as "UTC-05:30".
  int Zone = Time.TimeZone < 0 ? -Time.TimeZone : Time.TimeZone;
  char Offset[16];
  snprintf(Offset, sizeof(Offset), " UTC%c%02d:%02d", Time.TimeZone < 0 ? '-' : '+', Zone / 60, Zone % 60);
  return std::string(Text) + Offset;
}

std::string ReadCapsuleResults(SystemCalls &Os, const Folder &Efivars, CapsuleResults *Results) {
  *Results = {};
  std::string Failure =
      ReadIndexVariable(Os, Efivars, "CapsuleMax", &Results->MaxKnown, &Results->Max, &Results->Faults);
  if (Failure.empty()) {
    Failure = ReadIndexVariable(Os, Efivars, "CapsuleLast", &Results->LastKnown, &Results->Last, &Results->Faults);
  }
  // Without CapsuleMax the firmware keeps no results; any there are were
  // written from Capsule0000 on.
  UINT32 Highest = Results->MaxKnown ? Results->Max : HighestIndex;
  // Index is wider than the 16-bit number it stands for; a UINT16 would wrap from 0xFFFF to 0 and
  // the loop would never end. Highest itself is included.
  for (UINT32 Index = 0; Failure.empty() && Index <= Highest; ++Index) {
    CapsuleResult Result{};
    Result.Index = static_cast<UINT16>(Index);
    Result.Name = ResultVariableName(Result.Index);
    StoredVariable Variable;
    Failure = ReadVariable(Os, Efivars, VariableFile(Result.Name), &Variable);
    // Without a known maximum, the first missing number ends the search, which spares up to 65536
    // lookups. With one, gaps are skipped by the next line.
    if (!Variable.Exists && !Results->MaxKnown) break;
    if (!Failure.empty() || !Variable.Exists) continue;
    std::string Fault = ReadResult(Variable.Data, &Result);
    if (Fault.empty()) {
      Results->Results.push_back(Result);
    } else {
      Results->Faults.push_back(Result.Name + ": " + Fault);
    }
  }
  // Results and faults gathered before a failed read stay in *Results.
  return Failure;
}

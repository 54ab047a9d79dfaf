#include "firmware/test_consumer/scenarios.h"

#pragma GCC poison std

namespace {

bool NameIs(const CHAR8 *RowName, const CHAR8 *Name, UINTN Length) {
  for (UINTN Index = 0; Index < Length; ++Index) {
    if (RowName[Index] == 0 || RowName[Index] != Name[Index]) return false;
  }
  return RowName[Length] == 0;
}

}  // namespace

const Scenario *FindScenario(const CHAR8 *Name, UINTN Length) {
  for (const Scenario &Row : Scenarios) {
    if (NameIs(Row.Name, Name, Length)) return &Row;
  }
  return nullptr;
}

// SPDX-License-Identifier: BSD-2-Clause
// The GUIDs and event types that the driver, the simulator and the tests all
// take from the same constants, checked against their published values: a
// wrong constant would otherwise pass every other test.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/uefi_services.h"
#include "service/capsule_file_store.h"
#include "service/hand_off_variables.h"

namespace {

// The 16 bytes of a GUID written in registry form: the first three groups
// little-endian, the last two byte by byte.
std::vector<UINT8> GuidBytes(const char *Text) {
  unsigned Data1 = 0, Data2 = 0, Data3 = 0, Tail[8] = {};
  EXPECT_EQ(sscanf(Text, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &Data1, &Data2, &Data3, &Tail[0], &Tail[1],
                   &Tail[2], &Tail[3], &Tail[4], &Tail[5], &Tail[6], &Tail[7]),
            11)
      << Text;
  std::vector<UINT8> Bytes;
  for (unsigned Shift = 0; Shift < 32; Shift += 8) Bytes.push_back(static_cast<UINT8>(Data1 >> Shift));
  for (unsigned Word : {Data2, Data3}) {
    Bytes.push_back(static_cast<UINT8>(Word));
    Bytes.push_back(static_cast<UINT8>(Word >> 8));
  }
  for (unsigned Byte : Tail) Bytes.push_back(static_cast<UINT8>(Byte));
  return Bytes;
}

TEST(PublishedValues, Guids) {
  const struct {
    int Line;
    const EFI_GUID &Guid;
    const char *Published;
  } Cases[] = {
      // UEFI specification.
      {__LINE__, EfiSimpleFileSystemProtocolGuid, "964E5B22-6459-11D2-8E39-00A0C969723B"},
      {__LINE__, EfiFileInfoGuid, "09576E92-6D3F-11D2-8E39-00A0C969723B"},
      {__LINE__, EfiFileSystemInfoGuid, "09576E93-6D3F-11D2-8E39-00A0C969723B"},
      {__LINE__, EfiDevicePathProtocolGuid, "09576E91-6D3F-11D2-8E39-00A0C969723B"},
      {__LINE__, EfiPciIoProtocolGuid, "4CF5B200-68B8-4CA5-9EEC-B23E3F50029A"},
      {__LINE__, EfiPciRootBridgeIoProtocolGuid, "2F707EBB-4A1A-11D4-9A38-0090273FC14D"},
      {__LINE__, EfiEventGroupExitBootServicesGuid, "27ABF055-B1B8-4C26-8048-748F37BAA2DF"},
      {__LINE__, EfiEventGroupVirtualAddressChangeGuid, "13FA7698-C831-49C7-87EA-8F43FCC25196"},
      // Platform Initialization specification.
      {__LINE__, EfiDxeServicesTableGuid, "05AD34BA-6F02-4214-952E-4DA0398E2BB9"},
      {__LINE__, EfiStatusCodeRuntimeProtocolGuid, "D2B2B828-0826-48A7-B3DF-983C006024F0"},
      // This driver's own.
      {__LINE__, CapsuleFileStoreProtocolGuid, "1C2B04A1-2C42-4D3B-D080-6A65335005E4"},
      {__LINE__, EnablerProtocolGuid, "0B7646A4-6B44-4332-8588-C8998117F2EF"},
      {__LINE__, CapsuleVariableGuid, "711C703F-C285-4B10-A3B0-36ECBD3C8BE2"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line << ", " << Case.Published);
    const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(&Case.Guid);
    EXPECT_EQ(std::vector<UINT8>(Bytes, Bytes + sizeof(EFI_GUID)), GuidBytes(Case.Published));
  }
}

TEST(PublishedValues, EventTypesAndTaskPriority) {
  const struct {
    int Line;
    UINT64 Value;
    UINT64 Published;
  } Cases[] = {
      {__LINE__, EVT_NOTIFY_SIGNAL, 0x00000200},
      {__LINE__, EVT_SIGNAL_EXIT_BOOT_SERVICES, 0x00000201},
      {__LINE__, EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE, 0x60000202},
      {__LINE__, TPL_NOTIFY, 16},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    EXPECT_EQ(Case.Value, Case.Published);
  }
}

}  // namespace

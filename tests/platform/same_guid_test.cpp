// SPDX-License-Identifier: BSD-2-Clause
// SameGuid, which the driver, the simulator and the devpath tool all compare
// GUIDs with: a GUID differs from another in any one of its 16 bytes.
#include <gtest/gtest.h>

#include "platform/uefi_services.h"

namespace {

TEST(SameGuid, TellsApartAGuidThatDiffersInAnyOneByte) {
  const EFI_GUID Guid = EfiFileInfoGuid;
  EXPECT_TRUE(SameGuid(Guid, EfiFileInfoGuid));
  for (UINTN Byte = 0; Byte < sizeof(EFI_GUID); ++Byte) {
    SCOPED_TRACE(testing::Message() << "byte " << Byte);
    EFI_GUID Other = Guid;
    reinterpret_cast<UINT8 *>(&Other)[Byte] ^= 0x01;
    EXPECT_FALSE(SameGuid(Guid, Other));
    EXPECT_FALSE(SameGuid(Other, Guid));
  }
}

}  // namespace

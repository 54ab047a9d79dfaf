// SPDX-License-Identifier: BSD-2-Clause
#include "support/pool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "simulator/firmware_simulator.h"

namespace {

class PoolTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(Sim.Pool().Faults().empty());
    EXPECT_TRUE(Sim.Pool().LiveBlocks().empty()) << "leaked pool blocks";
  }
  FirmwareSimulator Sim;
};

TEST_F(PoolTest, WrappersAllocateBootServicesData) {
  VOID *Plain = AllocateBuffer(16);
  VOID *Zeroed = AllocateZeroed(16);
  ASSERT_NE(Plain, nullptr);
  ASSERT_NE(Zeroed, nullptr);
  EXPECT_EQ(Sim.Pool().LiveCount(EfiBootServicesData), 2u);
  const UINT8 Zeros[16] = {};
  EXPECT_EQ(memcmp(Zeroed, Zeros, 16), 0);
  FreeBuffer(Plain);
  FreeBuffer(Zeroed);
}

TEST_F(PoolTest, AllocateZeroedOfSizeZeroWritesNothing) {
  VOID *Buffer = AllocateZeroed(0);
  ASSERT_NE(Buffer, nullptr);
  // The simulator backs a size-0 block with one poisoned byte: still poisoned.
  EXPECT_EQ(*static_cast<UINT8 *>(Buffer), SimulatedPool::PoisonByte);
  FreeBuffer(Buffer);
}

TEST_F(PoolTest, AllocateCopyCopiesTheSource) {
  // sizeof counts the NUL, so 8 bytes are copied and the string comparison finds its terminator.
  const char Source[] = "capsule";
  VOID *Copy = AllocateCopy(sizeof(Source), Source);
  ASSERT_NE(Copy, nullptr);
  EXPECT_STREQ(static_cast<char *>(Copy), Source);
  FreeBuffer(Copy);
}

TEST_F(PoolTest, ReallocateKeepsTheSmallerPrefixAndZerosTheRest) {
  struct Case {
    int Line;
    UINTN OldSize;
    UINTN NewSize;
  };
  const Case Cases[] = {{__LINE__, 4, 8}, {__LINE__, 8, 4}, {__LINE__, 0, 6}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Line);
    UINT8 *Old = static_cast<UINT8 *>(AllocateBuffer(C.OldSize));
    for (UINTN I = 0; I < C.OldSize; ++I) Old[I] = static_cast<UINT8>(I + 1);
    UINT8 *New = static_cast<UINT8 *>(ReallocateBuffer(C.OldSize, C.NewSize, Old));
    ASSERT_NE(New, nullptr);
    // Growing 4 to 8 expects 1 2 3 4 0 0 0 0, shrinking 8 to 4 expects 1 2 3 4, and 0 to 6 expects
    // six zeros.
    for (UINTN I = 0; I < C.NewSize; ++I) EXPECT_EQ(New[I], I < C.OldSize ? I + 1 : 0) << I;
    EXPECT_EQ(Sim.Pool().LiveBlocks().size(), 1u) << "old buffer released";
    FreeBuffer(New);
  }
}

TEST_F(PoolTest, ReallocateOfNullActsAsAllocateZeroed) {
  UINT8 *New = static_cast<UINT8 *>(ReallocateBuffer(4, 3, nullptr));
  ASSERT_NE(New, nullptr);
  EXPECT_EQ(New[0] | New[1] | New[2], 0);
  FreeBuffer(New);
}

TEST_F(PoolTest, AllocationFailureGivesNullAndKeepsTheOldBuffer) {
  UINT8 *Old = static_cast<UINT8 *>(AllocateBuffer(4));
  memcpy(Old, "abcd", 4);
  // Armed anew before each call, so that each wrapper meets a failed allocation of its own.
  Sim.Pool().FailAllocation(1);
  EXPECT_EQ(ReallocateBuffer(4, 8, Old), nullptr);
  EXPECT_EQ(memcmp(Old, "abcd", 4), 0);
  Sim.Pool().FailAllocation(1);
  EXPECT_EQ(AllocateBuffer(1), nullptr);
  Sim.Pool().FailAllocation(1);
  EXPECT_EQ(AllocateZeroed(1), nullptr);
  Sim.Pool().FailAllocation(1);
  EXPECT_EQ(AllocateCopy(4, Old), nullptr);
  // A failed reallocation leaves ownership with the caller, so the old buffer is still freed here.
  FreeBuffer(Old);
}

}  // namespace

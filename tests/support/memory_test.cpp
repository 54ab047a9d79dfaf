// SPDX-License-Identifier: BSD-2-Clause
#include "support/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

TEST(ZeroMemory, ClearsWordsAndTailAtAnyAlignment) {
  for (UINTN Offset = 0; Offset < 8; ++Offset) {
    UINT8 Bytes[32];
    memset(Bytes, 0xAA, sizeof(Bytes));
    EXPECT_EQ(ZeroMemory(Bytes + Offset, 13), Bytes + Offset);
    for (UINTN I = 0; I < sizeof(Bytes); ++I) {
      bool Inside = I >= Offset && I < Offset + 13;
      EXPECT_EQ(Bytes[I], Inside ? 0 : 0xAA) << "offset " << Offset << " byte " << I;
    }
  }
}

// Long runs take other paths than short ones: from 1 KiB the byte string
// store where the processor reports fast strings, else from 2 KiB the word
// string store.
TEST(ZeroMemory, LongRunsClearExactlyTheirBytes) {
  const struct {
    int Line;
    UINTN Length;
  } Cases[] = {{__LINE__, 1016}, {__LINE__, 1023}, {__LINE__, 1024}, {__LINE__, 1025}, {__LINE__, 2040},
               {__LINE__, 2047}, {__LINE__, 2048}, {__LINE__, 2053}, {__LINE__, 65541}};
  for (const auto &Case : Cases) {
    for (UINTN Offset : {0, 3, 8}) {
      SCOPED_TRACE(testing::Message() << "line " << Case.Line << " offset " << Offset);
      std::vector<UINT8> Bytes(Case.Length + 32, 0xAA);
      EXPECT_EQ(ZeroMemory(Bytes.data() + Offset, Case.Length), Bytes.data() + Offset);
      std::vector<UINT8> Expected(Bytes.size(), 0xAA);
      std::fill(Expected.begin() + Offset, Expected.begin() + Offset + Case.Length, 0);
      EXPECT_EQ(Bytes, Expected);
    }
  }
}

TEST(ZeroMemory, LengthZeroWritesNothing) {
  UINT8 Byte = 0x5A;
  EXPECT_EQ(ZeroMemory(&Byte, 0), &Byte);
  EXPECT_EQ(Byte, 0x5A);
}

TEST(CopyMemory, ForwardCopyOfOneWordAndFiveBytes) {
  const UINT8 Source[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  UINT8 Destination[15] = {};
  EXPECT_EQ(CopyMemory(Destination + 1, Source, 13), Destination + 1);
  EXPECT_EQ(Destination[0], 0);
  EXPECT_EQ(memcmp(Destination + 1, Source, 13), 0);
  EXPECT_EQ(Destination[14], 0);
}

TEST(CopyMemory, OverlapEitherWayKeepsTheSourceBytes) {
  struct Case {
    int Shift;  // destination minus source
    UINTN Length;
  };
  // The destination starting at the source's last byte (shift 1 length 2,
  // shift 19 length 20) still overlaps.
  const Case Cases[] = {{1, 20}, {-1, 20}, {8, 20}, {-8, 20}, {3, 1}, {0, 20}, {1, 2}, {19, 20}};
  for (const Case &C : Cases) {
    UINT8 Buffer[64];
    for (UINTN I = 0; I < sizeof(Buffer); ++I) Buffer[I] = static_cast<UINT8>(I);
    UINT8 Expected[64];
    memcpy(Expected, Buffer, sizeof(Buffer));
    memmove(Expected + 16 + C.Shift, Expected + 16, C.Length);
    CopyMemory(Buffer + 16 + C.Shift, Buffer + 16, C.Length);
    EXPECT_EQ(memcmp(Buffer, Expected, sizeof(Buffer)), 0) << "shift " << C.Shift;
  }
}

// Lengths of several 64-byte passes plus a tail, shifted by less than, just
// under, at and beyond one pass in either direction.
TEST(CopyMemory, LongOverlapEitherWayKeepsTheSourceBytes) {
  for (int Shift : {1, 7, 9, 63, 64, 65, 200}) {
    for (int Sign : {1, -1}) {
      for (UINTN Length : {64u, 131u, 517u}) {
        SCOPED_TRACE(testing::Message() << "shift " << Sign * Shift << ", length " << Length);
        std::vector<UINT8> Buffer(1024), Expected(1024);
        for (UINTN I = 0; I < Buffer.size(); ++I) Buffer[I] = static_cast<UINT8>(I * 7 + I / 256);
        Expected = Buffer;
        const UINTN From = 256;
        memmove(Expected.data() + From + Sign * Shift, Expected.data() + From, Length);
        CopyMemory(Buffer.data() + From + Sign * Shift, Buffer.data() + From, Length);
        EXPECT_EQ(Buffer, Expected);
      }
    }
  }
}

// Where the processor reports fast strings, forward copies from 1 KiB take
// its byte string move; lengths on either side of that, at alignments that
// differ between source and destination, copy exactly their bytes.
TEST(CopyMemory, LongCopiesAroundTheStringSizeCopyExactlyTheirBytes) {
  const struct {
    int Line;
    UINTN Length;
  } Cases[] = {{__LINE__, 1016}, {__LINE__, 1023}, {__LINE__, 1024}, {__LINE__, 1025}, {__LINE__, 4099},
               {__LINE__, 65541}};
  for (const auto &Case : Cases) {
    for (UINTN From : {0, 5}) {
      for (UINTN To : {0, 3, 8}) {
        SCOPED_TRACE(testing::Message() << "line " << Case.Line << " source offset " << From << " destination offset "
                                        << To);
        std::vector<UINT8> Source(Case.Length + 16), Destination(Case.Length + 32, 0xAA);
        for (UINTN I = 0; I < Source.size(); ++I) Source[I] = static_cast<UINT8>(I * 13 + I / 251);
        std::vector<UINT8> Expected = Destination;
        std::copy_n(Source.begin() + From, Case.Length, Expected.begin() + To);
        EXPECT_EQ(CopyMemory(Destination.data() + To, Source.data() + From, Case.Length), Destination.data() + To);
        EXPECT_EQ(Destination, Expected);
      }
    }
  }
}

// Overlapping copies around the string size: upwards the string move runs
// even when the destination lies a byte below the source; downwards the word
// loop does, whatever the length.
TEST(CopyMemory, LongOverlapsAroundTheStringSizeKeepTheSourceBytes) {
  for (UINTN Length : {1023u, 1024u, 1025u, 4099u}) {
    for (int Shift : {1, 7, 8, 63, 64, 1000, 4112}) {
      for (int Sign : {1, -1}) {
        SCOPED_TRACE(testing::Message() << "length " << Length << ", shift " << Sign * Shift);
        std::vector<UINT8> Buffer(Length + 2 * 4112 + 64);
        for (UINTN I = 0; I < Buffer.size(); ++I) Buffer[I] = static_cast<UINT8>(I * 7 + I / 256);
        std::vector<UINT8> Expected = Buffer;
        const UINTN From = 4112 + 32;
        memmove(Expected.data() + From + Sign * Shift, Expected.data() + From, Length);
        EXPECT_EQ(CopyMemory(Buffer.data() + From + Sign * Shift, Buffer.data() + From, Length),
                  Buffer.data() + From + Sign * Shift);
        EXPECT_EQ(Buffer, Expected);
      }
    }
  }
}

TEST(CopyMemory, LengthZeroCopiesNothing) {
  UINT8 Source = 1, Destination = 2;
  EXPECT_EQ(CopyMemory(&Destination, &Source, 0), &Destination);
  EXPECT_EQ(Destination, 2);
}

TEST(CompareBytes, ComparesRawBytesUpToTheFirstDifference) {
  struct Case {
    const char *First;
    const char *Second;
    UINTN Length;
    INTN Expected;
  };
  const Case Cases[] = {
      {"abc", "abd", 3, -1},                // 'c' - 'd'
      {"abc", "abd", 2, 0},                 // difference not reached
      {"a\0x", "a\0y", 3, 'x' - 'y'},       // bytes after a NUL still count
      {"\xff", "\x01", 1, 0xFE},            // unsigned bytes
      {"abc", "xyz", 0, 0},                 // nothing compared
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(CompareBytes(C.First, C.Second, C.Length), C.Expected) << C.First << " / " << C.Second;
  }
}

}  // namespace

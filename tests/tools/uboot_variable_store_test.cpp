// SPDX-License-Identifier: BSD-2-Clause
// U-Boot's variable file: what reads, what is refused, and that a change
// keeps every other entry byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "service/hand_off_variables.h"
#include "tests/tools/uboot_store_bytes.h"

namespace {

using namespace uboot_bytes;

// Checks the in-memory variable store against files laid out by hand. Entry and StoreBytes build
// the bytes, Read parses them, Find, Set and Delete work on the result, and Bytes is compared with
// another hand-built file. Read and Set return a text that is empty on success and otherwise gives
// the reason. The sample entries are padded to a multiple of 8, so joining them with + gives the
// body of a valid store.
const EFI_GUID Global = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};

// Entries as U-Boot 2023.01 writes them: a boot option, the boot order, the
// language (its data ends on a multiple of 8) and the hand-off record.
const std::string BootOption = Entry(GlobalGuid, u"Boot0001", 7, std::string("\x01\x00\x00\x00\x04\x00L\0\0\0\x7f\xff\x04\x00", 14));
// A 32-byte head, 20 bytes of name with its NUL and 2 of data make 54, so 2 zero bytes pad the
// entry to 56. The length is given because the data holds a NUL, at which a plain literal would
// end.
const std::string BootOrder = Entry(GlobalGuid, u"BootOrder", 7, std::string("\x01\x00", 2));
// 32 bytes of head, 26 of name and 6 of data make exactly 64, so this entry has no padding.
// Without the length the data would lose its NUL.
const std::string Language = Entry(GlobalGuid, u"PlatformLang", 7, std::string("en-US\0", 6));
// 32 + 42 + 160 = 234 bytes, padded by 6 to 240.
const std::string HandOff = Entry(CapsuleGuid, u"CapsuleUpdateDataHDD", 7, std::string(160, '\x5A'));

// The builders take their CRC from this same function, so a wrong one would agree with itself in
// the other tests. The expected number is the well-known check value of CRC-32 over these nine
// digits.
TEST(UbootVariableStore, CrcIsZlibs) {
  EXPECT_EQ(UbootStoreCrc32(reinterpret_cast<const UINT8 *>("123456789"), 9), 0xCBF43926u);
}

TEST(UbootVariableStore, ReadsWhatUbootWritesAndWritesItBackUnchanged) {
  struct Case {
    int Line;
    std::string Entries;
    size_t Count;
  };
  // From a bare 24-byte header up to four entries, then the unusual fields: a time that is not
  // zero, a name beyond ASCII, empty data and the top attribute bit.
  const Case Cases[] = {
      {__LINE__, "", 0},
      {__LINE__, BootOrder, 1},
      {__LINE__, BootOption + BootOrder + Language + HandOff, 4},
      {__LINE__, Entry(GlobalGuid, u"db", 0x27, std::string(40, '\x01'), 0x0102030405060708), 1},  // authenticated
      {__LINE__, Entry(CapsuleGuid, u"\u00e9t\u00e9", 0x80000007, ""), 1},  // no data; U-Boot's read-only mark
  };
  for (const Case &Test : Cases) {
    // The trace names the row of the table that failed, as the loop shares its checks among the
    // cases.
    SCOPED_TRACE(Test.Line);
    UbootVariableStore Store;
    EXPECT_EQ(Store.Read(AsVector(StoreBytes(Test.Entries))), "");
    EXPECT_EQ(Store.Variables().size(), Test.Count);
    // The count would not show a lost time, attribute bit or padding byte; comparing the whole
    // file does, header and CRC included.
    EXPECT_EQ(AsString(Store.Bytes()), StoreBytes(Test.Entries));
    EXPECT_EQ(Store.Size(), Store.Bytes().size());
  }
}

TEST(UbootVariableStore, FindsByVendorAndName) {
  UbootVariableStore Store;
  ASSERT_EQ(Store.Read(AsVector(StoreBytes(BootOrder + HandOff))), "");
  const UbootVariable *Record = Store.Find(CapsuleVariableGuid, u"CapsuleUpdateDataHDD");
  ASSERT_NE(Record, nullptr);
  EXPECT_EQ(Record->Attributes, 7u);
  EXPECT_EQ(AsString(Record->Data), std::string(160, '\x5A'));
  // Global is GlobalGuid as a structure: the stored bytes 61 DF E4 8B are the little-endian
  // 0x8BE4DF61.
  EXPECT_EQ(Store.Find(Global, u"CapsuleUpdateDataHDD"), nullptr);  // another vendor
  // A name that is merely the beginning of a stored one must not match.
  EXPECT_EQ(Store.Find(CapsuleVariableGuid, u"CapsuleUpdateData"), nullptr);
}

// A sound store with one change, the CRC made to fit again unless Crc is false.
std::string Changed(const std::string &Entries, const std::function<void(std::string &)> &Change, bool Crc = true) {
  std::string Bytes = StoreBytes(Entries);
  Change(Bytes);
  // WithCrc works on what follows byte 24, so Change must leave the whole header in place. Without
  // it the CRC still belongs to the unchanged entries, as the cases on length and CRC want.
  return Crc ? WithCrc(Bytes) : Bytes;
}

TEST(UbootVariableStore, RefusesAnythingNotExactlyAsUbootWritesIt) {
  struct Case {
    int Line;
    std::string Bytes;
    std::string Why;
  };
  // 56 + 240 bytes of entries, so the sound store is 320 bytes long.
  const std::string Two = BootOrder + HandOff;
  // 24 + 56 = 80, the offset the messages about the second entry must name.
  const size_t Second = 24 + BootOrder.size();  // where the record's entry begins
  // Each row breaks one rule and keeps the earlier checks content. Rows that cut the file also
  // rewrite the byte count at offset 16 and refit the CRC, or the length or CRC check would answer
  // first. Cutting at Second + 40 leaves the 32-byte head and 8 bytes of name, "Caps", with no
  // NUL. In the CRC row the ninth byte from the end is record data, since the padding is the last
  // 6 bytes.
  const Case Cases[] = {
      {__LINE__, StoreBytes("").substr(0, 23), "shorter than the store header (23 bytes)"},
      {__LINE__, Changed(Two, [](std::string &B) { B[3] = 1; }), "no store header (\"UbEfiVa\", version 1)"},
      {__LINE__, Changed(Two, [](std::string &B) { B[8] = 'u'; }), "no store header (\"UbEfiVa\", version 1)"},
      {__LINE__, Changed(Two, [](std::string &B) { B[15] = 2; }), "no store header (\"UbEfiVa\", version 1)"},
      // U-Boot refuses a file with bytes beyond those in use.
      {__LINE__, Changed(Two, [](std::string &B) { B += std::string(8, '\0'); }, false),
       "the header says " + std::to_string(24 + Two.size()) + " bytes in use, the file holds " +
           std::to_string(32 + Two.size())},
      {__LINE__, StoreBytes(Two).substr(0, 24 + Two.size() - 8), "the header says"},
      {__LINE__, Changed(Two, [](std::string &B) { B[B.size() - 9] ^= 1; }, false), "CRC mismatch"},
      {__LINE__, Changed(Two, [&](std::string &B) { B.resize(Second + 16); B.replace(16, 4, Uint32Bytes(B.size())); }),
       "at byte " + std::to_string(Second) + ": entry header cut short"},
      {__LINE__, Changed(Two, [&](std::string &B) { B.resize(Second + 40); B.replace(16, 4, Uint32Bytes(B.size())); }),
       "at byte " + std::to_string(Second) + ": name without its NUL"},
      {__LINE__, StoreBytes(BootOrder + Entry(CapsuleGuid, u"", 7, "x")), "at byte " + std::to_string(Second) + ": empty name"},
      {__LINE__, Changed(Two, [&](std::string &B) { B.replace(Second, 4, Uint32Bytes(400)); }),
       "at byte " + std::to_string(Second) + ": data cut short"},
      {__LINE__, Changed(BootOrder, [](std::string &B) { B[B.size() - 1] = 1; }), "at byte 24: entry not padded with zeros"},
      {__LINE__, Changed(BootOrder, [](std::string &B) { B.pop_back(); B.replace(16, 4, Uint32Bytes(B.size())); }),
       "at byte 24: entry not padded with zeros"},
      {__LINE__, StoreBytes(BootOrder + Entry(CapsuleGuid, u"X", 0x107, "")),
       "at byte " + std::to_string(Second) + ": attributes 0x00000107 hold unknown bits"},
      {__LINE__, StoreBytes(BootOrder + Entry(CapsuleGuid, u"X", 0x47, "")),  // append-write is no attribute kept
       "at byte " + std::to_string(Second) + ": attributes 0x00000047 hold unknown bits"},
      {__LINE__, StoreBytes(BootOrder + Entry(CapsuleGuid, u"X", 6, "")),
       "at byte " + std::to_string(Second) + ": attributes 0x00000006 are not non-volatile"},
      {__LINE__, StoreBytes(BootOrder + BootOrder), "at byte " + std::to_string(Second) + ": a second entry of one variable"},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    UbootVariableStore Store;
    std::string Why = Store.Read(AsVector(Test.Bytes));
    // Only the beginning is compared, so a row may leave out the numbers at the end of a message.
    EXPECT_EQ(Why.substr(0, Test.Why.size()), Test.Why) << Why;
    // Holds also where the first entry was sound and the fault lies at byte 80: a refused file
    // leaves no part of itself behind.
    EXPECT_TRUE(Store.Variables().empty());
  }
}

TEST(UbootVariableStore, ChangesKeepEveryOtherEntryByteForByte) {
  const std::string Record(160, '\x11');
  const std::string Flag(8, '\0');
  struct Case {
    int Line;
    std::function<std::string(UbootVariableStore &)> Change;  // what it returns
    // An empty text means success from Set, but from Delete that there was no such variable.
    std::string Returned;
    std::string Entries;  // afterwards
  };
  // The record's entry takes 240 bytes. With "abc" added its 237 bytes still pad to 240, so
  // Language stays where it was; with "ab" alone, 76 bytes pad to 80 and Language moves up by 160.
  const Case Cases[] = {
      // The record replaced where it is, by as many bytes, more and fewer.
      {__LINE__, [&](UbootVariableStore &S) { return S.Set(CapsuleVariableGuid, u"CapsuleUpdateDataHDD", 7, AsVector(Record)); },
       "", BootOption + BootOrder + Entry(CapsuleGuid, u"CapsuleUpdateDataHDD", 7, Record) + Language},
      {__LINE__, [&](UbootVariableStore &S) { return S.Set(CapsuleVariableGuid, u"CapsuleUpdateDataHDD", 7, AsVector(Record + "abc")); },
       "", BootOption + BootOrder + Entry(CapsuleGuid, u"CapsuleUpdateDataHDD", 7, Record + "abc") + Language},
      {__LINE__, [&](UbootVariableStore &S) { return S.Set(CapsuleVariableGuid, u"CapsuleUpdateDataHDD", 7, AsVector("ab")); },
       "", BootOption + BootOrder + Entry(CapsuleGuid, u"CapsuleUpdateDataHDD", 7, "ab") + Language},
      // A new variable goes last.
      {__LINE__, [&](UbootVariableStore &S) { return S.Set(CapsuleVariableGuid, u"CapsuleUpdateData", 7, AsVector(Flag)); },
       "", BootOption + BootOrder + HandOff + Language + Entry(CapsuleGuid, u"CapsuleUpdateData", 7, Flag)},
      // Deleting closes the gap.
      {__LINE__, [&](UbootVariableStore &S) { return S.Delete(CapsuleVariableGuid, u"CapsuleUpdateDataHDD") ? "deleted" : ""; },
       "deleted", BootOption + BootOrder + Language},
      {__LINE__, [&](UbootVariableStore &S) { return S.Delete(CapsuleVariableGuid, u"CapsuleUpdateData") ? "deleted" : ""; },
       "", BootOption + BootOrder + HandOff + Language},
      // Refused, as SetVariable would refuse them, and nothing changes.
      {__LINE__, [&](UbootVariableStore &S) { return S.Set(CapsuleVariableGuid, u"CapsuleUpdateDataHDD", 3, AsVector(Record)); },
       "the variable has the attributes 0x00000007, not 0x00000003", BootOption + BootOrder + HandOff + Language},
      {__LINE__, [&](UbootVariableStore &S) { return S.Set(CapsuleVariableGuid, u"Volatile", 6, AsVector(Flag)); },
       "attributes 0x00000006 are not non-volatile", BootOption + BootOrder + HandOff + Language},
      {__LINE__, [&](UbootVariableStore &S) { return S.Set(CapsuleVariableGuid, u"Odd", 0x10007, AsVector(Flag)); },
       "attributes 0x00010007 hold unknown bits", BootOption + BootOrder + HandOff + Language},
      {__LINE__, [&](UbootVariableStore &S) { return S.Set(CapsuleVariableGuid, u"", 7, AsVector(Flag)); },
       "a variable name must be neither empty nor hold a NUL", BootOption + BootOrder + HandOff + Language},
      {__LINE__, [&](UbootVariableStore &S) { return S.Set(CapsuleVariableGuid, std::u16string(u"A\0B", 3), 7, AsVector(Flag)); },
       "a variable name must be neither empty nor hold a NUL", BootOption + BootOrder + HandOff + Language},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    UbootVariableStore Store;
    ASSERT_EQ(Store.Read(AsVector(StoreBytes(BootOption + BootOrder + HandOff + Language))), "");
    EXPECT_EQ(Test.Change(Store), Test.Returned);
    // The expected file is built afresh, so the header's byte count and CRC must have followed the
    // change too. For a refused change it equals the file that was read.
    EXPECT_EQ(AsString(Store.Bytes()), StoreBytes(Test.Entries));
  }
}

// Room for U-Boot's own volatile variables stays in its 16 KiB buffer.
TEST(UbootVariableStore, GrowsNoLargerThanTheLimit) {
  const std::string Filler = Entry(GlobalGuid, u"Filler", 7, "");
  // An empty filler takes 32 + 14 bytes, padded to 48, so the head is 72. Data in multiples of 8
  // leaves that padding at 2 bytes and adds exactly its own length.
  const size_t Head = 24 + Filler.size();
  // 32 + 36 + 8 = 76 bytes, padded to 80.
  const size_t FlagEntry = Entry(CapsuleGuid, u"CapsuleUpdateData", 7, std::string(8, '\0')).size();
  struct Case {
    int Line;
    size_t StoreSize;  // before the flag is set
    bool Fits;
  };
  // The first row lands exactly on the limit, which is allowed. The second passes it by 8, the
  // smallest step a padded store can take. The third is over it before the change.
  const Case Cases[] = {
      {__LINE__, UbootStoreLimit - FlagEntry, true},
      {__LINE__, UbootStoreLimit - FlagEntry + 8, false},
      {__LINE__, UbootStoreLimit + 8, false},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    // The filler's data takes what the head does not; its size is a multiple of 8.
    std::string Entries = Entry(GlobalGuid, u"Filler", 7, std::string(Test.StoreSize - Head, 'f'));
    UbootVariableStore Store;
    // Read accepts a store beyond the limit; it is Set that refuses to let one grow.
    ASSERT_EQ(Store.Read(AsVector(StoreBytes(Entries))), "");
    ASSERT_EQ(Store.Size(), Test.StoreSize);
    std::string Why = Store.Set(CapsuleVariableGuid, u"CapsuleUpdateData", 7, std::vector<UINT8>(8, 0));
    EXPECT_EQ(Why.empty(), Test.Fits) << Why;
    // A refused Set must leave the size as it was.
    EXPECT_EQ(Store.Size(), Test.StoreSize + (Test.Fits ? FlagEntry : 0));
  }
  // A store beyond the limit may still shrink or keep its size.
  UbootVariableStore Large;
  // With the 72 bytes of head this store is 72 over the limit.
  ASSERT_EQ(Large.Read(AsVector(StoreBytes(Entry(GlobalGuid, u"Filler", 7, std::string(UbootStoreLimit, 'f'))))), "");
  // As many bytes as before, so the store stays over the limit and is still accepted.
  EXPECT_EQ(Large.Set(Global, u"Filler", 7, std::vector<UINT8>(UbootStoreLimit, 'g')), "");
  // The entry's 46 + limit - 100 bytes pad to limit - 48, which with the header puts the store 24
  // bytes under the limit.
  EXPECT_EQ(Large.Set(Global, u"Filler", 7, std::vector<UINT8>(UbootStoreLimit - 100, 'g')), "");
}

}  // namespace

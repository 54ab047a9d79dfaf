// SPDX-License-Identifier: BSD-2-Clause
// Writing capsules into the capsule file and reading them back.
#include <cstring>
#include <vector>

#include "service/capsule_file.h"
#include "service/service_operations.h"
#include "support/pool.h"
#include "tests/service/service_fixture.h"

namespace {

// Checks that saved capsules become the expected file bytes, that such bytes load back as the same
// capsules, and that free space is reported, also when volume calls fail or mislead. Prepared
// stands for the boot that writes and Stored for the boot that reads; a file image handed to
// Stored links the two. Both derive from ServiceFixture, so the end of each scope also checks for
// open files and leaked blocks. Failures are armed after the setup, so that they strike the call
// under test. TimeName matches the clock time the fixture sets.
const std::u16string TimeName = u"\\BIOS_094501.cap";

// A capsule whose GUID begins with the bytes "LSPC".
Bytes LspcCapsule(UINT32 Size) {
  Bytes Capsule = MakeCapsule(Size, 9);
  // The first four GUID bytes sit where a combined file has its signature, so a file holding just
  // this capsule could not be told from a combined one by its start.
  memcpy(Capsule.data(), "LSPC", 4);
  return Capsule;
}

// A driver with a volume selected and the time-named file prepared on it.
struct Prepared : ServiceFixture {
  SimulatedVolume &Volume;
  Prepared() : Volume(AddVolume(1)) {
    StartEnabled();
    // EXPECT is used because a fatal assertion cannot return from a constructor; a failure here is
    // recorded and the test body still runs.
    EXPECT_EQ(Request(RequestPrepareNew), EFI_SUCCESS);
  }
  // Null once the file is gone. After the preparation alone the file exists and is empty.
  const Bytes *StoredFile() const { return Volume.File(TimeName); }
};

// A driver after the reset with the named file on its volume selected.
struct Stored : ServiceFixture {
  SimulatedVolume &Volume;
  explicit Stored(const Bytes &File) : Volume(AddVolume(1)) {
    Volume.PutFile(TimeName, File);
    PutRecord(MakeRecord(TimeName, static_cast<UINT32>(File.size())));
    StartEnabled();
    EXPECT_EQ(Request(RequestLocateStored), EFI_SUCCESS);
  }
};

TEST(Staging, CapsulesAreLaidOutAsTheFileFormatSays) {
  // C is a header with no payload, the smallest capsule a save accepts. The file for A and B is 16
  // + 0x40 + 0x60 = 0xB0 bytes, while A alone is stored without the 16-byte header.
  const Bytes A = MakeCapsule(0x40, 1), B = MakeCapsule(0x60, 2), C = MakeCapsule(28, 3);
  const struct {
    int Line;
    std::vector<Bytes> Capsules;
    Bytes File;
  } Cases[] = {
      {__LINE__, {A}, A},
      {__LINE__, {A, B}, Join({CombinedHeader(2), A, B})},
      {__LINE__, {B, A, C}, Join({CombinedHeader(3), B, A, C})},
      // A lone capsule that looks like a combined file gets a header of its own.
      {__LINE__, {LspcCapsule(0x40)}, Join({CombinedHeader(1), LspcCapsule(0x40)})},
      {__LINE__, {LspcCapsule(0x40), A}, Join({CombinedHeader(2), LspcCapsule(0x40), A})},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    {
      Prepared F;
      ASSERT_EQ(F.Save(Case.Capsules), EFI_SUCCESS);
      EXPECT_EQ(*F.StoredFile(), Case.File);
      EXPECT_EQ(F.Instance().ImageSize, Case.File.size());
      EXPECT_EQ(Bytes(F.Instance().Image, F.Instance().Image + F.Instance().ImageSize), Case.File);
      EXPECT_NE(F.Instance().CapsuleFile, nullptr);
      EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 1u);  // the capsule file stays open
    }
    // The same bytes after the reset read back as the capsules saved.
    Stored G(Case.File);
    std::vector<Bytes> Loaded;
    EXPECT_EQ(G.Load(Case.Capsules.size(), &Loaded), EFI_SUCCESS);
    EXPECT_EQ(Loaded, Case.Capsules);
  }
}

TEST(Staging, OneCapsuleIsListedAtTheStartOfTheBufferRead) {
  Stored F(MakeCapsule(0x40, 1));
  std::vector<EFI_CAPSULE_HEADER *> List(1, nullptr);
  UINTN Count = 1;
  ASSERT_EQ(F.Store->LoadCapsules(F.Store, List.data(), &Count), EFI_SUCCESS);
  EXPECT_EQ(Count, 1u);
  // With no combined header in front, the capsule starts at offset 0 of the image, so the pointer
  // handed out is the image buffer itself and not a copy.
  EXPECT_EQ(reinterpret_cast<UINT8 *>(List[0]), F.Instance().Image);
  EXPECT_EQ(F.Instance().ImageSize, 0u);  // only SaveCapsules sets it
}

TEST(Staging, AListTooSmallReportsTheCountNeeded) {
  const Bytes A = MakeCapsule(0x40, 1), B = MakeCapsule(0x60, 2);
  Stored F(Join({CombinedHeader(2), A, B}));
  std::vector<EFI_CAPSULE_HEADER *> List(2, nullptr);
  // The list has two slots but Count admits one, so a write to List[0] despite the failure would
  // show. The call returns the number needed in Count, and the second call uses it unchanged as
  // its room.
  UINTN Count = 1;
  EXPECT_EQ(F.Store->LoadCapsules(F.Store, List.data(), &Count), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Count, 2u);
  EXPECT_EQ(List[0], nullptr);
  EXPECT_NE(F.Instance().CapsuleFile, nullptr);

  ASSERT_EQ(F.Store->LoadCapsules(F.Store, List.data(), &Count), EFI_SUCCESS);
  EXPECT_EQ(Count, 2u);
  EXPECT_EQ(reinterpret_cast<UINT8 *>(List[0]), F.Instance().Image + 16);
  // The first capsule follows the 16-byte header and the second follows the 0x40 bytes of A: 16 +
  // 0x40 = 0x50.
  EXPECT_EQ(reinterpret_cast<UINT8 *>(List[1]), F.Instance().Image + 0x50);
  EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 1u);  // the first read's handle was closed
  EXPECT_TRUE(F.Sim.Faults().empty());
}

// An image that a too-small list left unlisted has handed out no pointer, so
// whatever image replaces it frees it; an image whose capsules were listed
// stays, as the consumer may still hold them. Asking again with a larger list
// keeps one image, not two.
TEST(Staging, OnlyAnImageNothingWasListedFromIsFreedWhenReplaced) {
  const Bytes A = MakeCapsule(0x40, 1), B = MakeCapsule(0x60, 2);
  enum class Next { LoadWithRoom, LoadTooSmall, Save };
  const struct {
    int Line;
    UINTN FirstRoom;
    Next Then;
    bool FirstFreed;
  } Cases[] = {
      {__LINE__, 1, Next::LoadWithRoom, true},   // the documented ask-again pattern
      {__LINE__, 1, Next::LoadTooSmall, true},
      {__LINE__, 1, Next::Save, true},
      {__LINE__, 2, Next::LoadWithRoom, false},  // capsules handed out
      {__LINE__, 2, Next::LoadTooSmall, false},
      {__LINE__, 2, Next::Save, false},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    Stored F(Join({CombinedHeader(2), A, B}));
    std::vector<EFI_CAPSULE_HEADER *> List(2, nullptr);
    UINTN Count = Case.FirstRoom;
    EXPECT_EQ(F.Store->LoadCapsules(F.Store, List.data(), &Count),
              Case.FirstRoom < 2 ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS);
    // Even the refused load keeps its image in the instance, with no capsule listed from it. This
    // is the block whose fate is checked below.
    UINT8 *First = F.Instance().Image;
    ASSERT_NE(First, nullptr);

    Count = Case.Then == Next::LoadWithRoom ? 2 : 1;
    EFI_STATUS Status = Case.Then == Next::Save ? F.Save({A}) : F.Store->LoadCapsules(F.Store, List.data(), &Count);
    EXPECT_EQ(Status, Case.Then == Next::LoadTooSmall ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS);
    UINT8 *Second = F.Instance().Image;
    // The new image is allocated while the old one is still live, so the addresses have to differ.
    // With equal ones the two lookups below would ask about the same block.
    ASSERT_NE(Second, First);

    const auto &Blocks = F.Sim.Pool().LiveBlocks();
    EXPECT_EQ(Blocks.count(First), Case.FirstFreed ? 0u : 1u);
    EXPECT_EQ(Blocks.count(Second), 1u);
    if (Case.Then == Next::LoadWithRoom) {
      EXPECT_EQ(reinterpret_cast<UINT8 *>(List[0]), Second + 16);
      EXPECT_EQ(Blocks.size(), Case.FirstFreed ? 3u : 4u) << "instance, name buffer and the images kept";
    }
    EXPECT_TRUE(F.Sim.Faults().empty());
  }
}

TEST(Staging, ACombinedFileOfNoCapsulesListsNone) {
  // A count of 0 is a valid file of 16 bytes: the load succeeds and lowers Count from 1 to 0. A
  // header that announces one capsule with none behind it is refused as corrupt instead.
  Stored F(CombinedHeader(0));
  std::vector<EFI_CAPSULE_HEADER *> List(1, nullptr);
  UINTN Count = 1;
  EXPECT_EQ(F.Store->LoadCapsules(F.Store, List.data(), &Count), EFI_SUCCESS);
  EXPECT_EQ(Count, 0u);
  EXPECT_EQ(List[0], nullptr);
}

TEST(Staging, SaveRefusesABadListBeforeDoingAnything) {
  // The header is there in memory; its CapsuleImageSize says 27 or 0.
  Bytes Good = MakeCapsule(0x40, 1), Small = MakeCapsule(0x40, 2), Zero = MakeCapsule(0x40, 3);
  // CapsuleImageSize was 0x40; clearing its four bytes first makes the low byte set next the whole
  // value. 27 is one less than the 28-byte header.
  memset(Small.data() + offsetof(EFI_CAPSULE_HEADER, CapsuleImageSize), 0, 4);
  Small[offsetof(EFI_CAPSULE_HEADER, CapsuleImageSize)] = 27;
  memset(Zero.data() + offsetof(EFI_CAPSULE_HEADER, CapsuleImageSize), 0, 4);
  EFI_CAPSULE_HEADER *GoodCapsule = reinterpret_cast<EFI_CAPSULE_HEADER *>(Good.data());
  EFI_CAPSULE_HEADER *SmallCapsule = reinterpret_cast<EFI_CAPSULE_HEADER *>(Small.data());
  EFI_CAPSULE_HEADER *ZeroCapsule = reinterpret_cast<EFI_CAPSULE_HEADER *>(Zero.data());
  // 256 is one more than the header's count byte can hold. The same array serves the case of count
  // 0, so there the list itself is good and only the count is refused.
  std::vector<EFI_CAPSULE_HEADER *> Many(256, GoodCapsule);
  std::vector<EFI_CAPSULE_HEADER *> GoodThenNull = {GoodCapsule, nullptr};
  // The bad entry comes second, so a check that stopped at the first capsule, or one made while
  // copying, would be caught.
  std::vector<EFI_CAPSULE_HEADER *> GoodThenSmall = {GoodCapsule, SmallCapsule};
  std::vector<EFI_CAPSULE_HEADER *> AllZero = {ZeroCapsule, ZeroCapsule};
  const struct {
    int Line;
    EFI_CAPSULE_HEADER **List;
    UINTN Count;
  } Cases[] = {
      {__LINE__, Many.data(), 0},          {__LINE__, Many.data(), 256},      {__LINE__, nullptr, 1},
      {__LINE__, GoodThenNull.data(), 2},  {__LINE__, GoodThenSmall.data(), 2}, {__LINE__, &SmallCapsule, 1},
      {__LINE__, AllZero.data(), 2},       {__LINE__, &ZeroCapsule, 1},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    Prepared F;
    UINTN Attempts = F.Sim.Pool().AllocationAttempts();
    UINTN Opens = F.Volume.Calls(FileOperation::OpenVolume);
    EXPECT_EQ(F.Store->SaveCapsules(F.Store, Case.List, Case.Count), EFI_INVALID_PARAMETER);
    EXPECT_EQ(F.Sim.Pool().AllocationAttempts(), Attempts);
    EXPECT_EQ(F.Volume.Calls(FileOperation::OpenVolume), Opens);
    EXPECT_EQ(F.Instance().Image, nullptr);
    EXPECT_EQ(F.Instance().ImageSize, 0u);
    EXPECT_EQ(F.Instance().CapsuleFile, nullptr);
    EXPECT_TRUE(F.StoredFile()->empty());
  }
}

TEST(Staging, TheMostCapsulesTheCountByteHolds) {
  std::vector<Bytes> Capsules;
  // Sizes cycle through 28, 29 and 30, so the capsules start at 16, 44, 73, 103 and so on, which
  // includes odd offsets. The seeds all differ, so two capsules swapped on the way would show.
  for (UINTN Index = 0; Index < 255; ++Index) Capsules.push_back(MakeCapsule(28 + (Index % 3), UINT8(Index)));
  Bytes File;
  {
    Prepared F;
    ASSERT_EQ(F.Save(Capsules), EFI_SUCCESS);
    File = *F.StoredFile();
  }
  EXPECT_EQ(File[5], 255);
  Stored G(File);
  std::vector<Bytes> Loaded;
  EXPECT_EQ(G.Load(255, &Loaded), EFI_SUCCESS);
  EXPECT_EQ(Loaded, Capsules);
}

TEST(Staging, AFileOfTheSameNameIsReplacedWhole) {
  // The new file is 0x40 bytes. Writing over the 0x200-byte file without removing it would leave
  // 0x1C0 old bytes behind the capsule, which the comparison of whole files would show.
  const struct {
    int Line;
    Bytes Existing;
  } Cases[] = {{__LINE__, Bytes(0x200, 0xEE)}, {__LINE__, Bytes(1, 0xEE)}, {__LINE__, {}}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    Prepared F;
    F.Volume.PutFile(TimeName, Case.Existing);
    ASSERT_EQ(F.Save({MakeCapsule(0x40, 1)}), EFI_SUCCESS);
    EXPECT_EQ(*F.StoredFile(), MakeCapsule(0x40, 1));
    EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 1u);
  }
}

TEST(Staging, AnOldFileThatCannotBeDeletedIsNotWrittenInto) {
  Prepared F;
  F.Volume.PutFile(TimeName, Bytes(0x200, 0xEE));
  // The warning means that the handle is closed but the file remains. It is not an error code, yet
  // the save has to treat it as a failure and report EFI_WRITE_PROTECTED.
  F.Volume.Fail(FileOperation::Delete, 1, EFI_WARN_DELETE_FAILURE);
  EXPECT_EQ(F.Save({MakeCapsule(0x40, 1)}), EFI_WRITE_PROTECTED);
  EXPECT_EQ(*F.StoredFile(), Bytes(0x200, 0xEE));
  EXPECT_EQ(F.Instance().CapsuleFile, nullptr);
  EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
  EXPECT_TRUE(F.Sim.Faults().empty());
}

TEST(Staging, ASecondSaveReplacesTheFileAndClosesTheFirstHandle) {
  Prepared F;
  ASSERT_EQ(F.Save({MakeCapsule(0x80, 1)}), EFI_SUCCESS);
  EFI_FILE_PROTOCOL *First = F.Instance().CapsuleFile;
  ASSERT_EQ(F.Save({MakeCapsule(0x40, 2)}), EFI_SUCCESS);
  // The first handle stays open until the new file is written, so the new one cannot have the same
  // address. The open count of 1 below shows that the first was then closed.
  EXPECT_NE(F.Instance().CapsuleFile, First);
  EXPECT_EQ(*F.StoredFile(), MakeCapsule(0x40, 2));
  EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 1u);
  EXPECT_TRUE(F.Sim.Faults().empty());
  EXPECT_EQ(F.Store->DeleteCapsuleFile(F.Store), EFI_SUCCESS);
  EXPECT_EQ(F.StoredFile(), nullptr);
}

// A write that does not complete leaves no file and the open file as it was.
TEST(Staging, AFailedWriteDeletesTheFile) {
  const struct {
    int Line;
    FileOperation Failing;
    bool Short;  // Write succeeds for fewer bytes
    EFI_STATUS Expected;
    bool FileStays;
  } Cases[] = {
      {__LINE__, FileOperation::Write, false, EFI_VOLUME_FULL, false},
      {__LINE__, FileOperation::Write, true, EFI_DEVICE_ERROR, false},
      {__LINE__, FileOperation::Flush, false, EFI_DEVICE_ERROR, false},
      {__LINE__, FileOperation::Open, false, EFI_ACCESS_DENIED, true},
      {__LINE__, FileOperation::OpenVolume, false, EFI_MEDIA_CHANGED, true},
      {__LINE__, FileOperation::GetInfo, false, EFI_DEVICE_ERROR, true},
  };
  for (bool Earlier : {false, true}) {
    for (const auto &Case : Cases) {
      SCOPED_TRACE(testing::Message() << "line " << Case.Line << (Earlier ? " after a save" : ""));
      Prepared F;
      if (Earlier) {
        ASSERT_EQ(F.Save({MakeCapsule(0x30, 7)}), EFI_SUCCESS);
      }
      EFI_FILE_PROTOCOL *Before = F.Instance().CapsuleFile;
      if (Case.Short) {
        // 0x3F of the 0x40 bytes are accepted with a success status, so only the returned size
        // reveals the loss.
        F.Volume.Shorten(FileOperation::Write, 1, 0x3F);
      } else {
        F.Volume.Fail(Case.Failing, 1, Case.Expected);
      }
      EXPECT_EQ(F.Save({MakeCapsule(0x40, 1)}), Case.Expected);
      // Open, OpenVolume and GetInfo fail before the old file is removed, so it stays: the empty
      // one from the preparation or the one saved earlier. Once writing has begun the old content
      // is already gone, and the partial file is deleted.
      EXPECT_EQ(F.StoredFile() != nullptr, Case.FileStays);
      // After an earlier save this is still that save's handle, even in the rows where the file
      // itself is gone; without one it is null.
      EXPECT_EQ(F.Instance().CapsuleFile, Before);
      EXPECT_EQ(F.Instance().ImageSize, 0x40u);  // the image is kept whatever the write did
      EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), Earlier ? 1u : 0u);
      EXPECT_TRUE(F.Sim.Faults().empty());
    }
  }
}

TEST(Staging, AnEmptyNameIsNeverOpened) {
  Prepared F;
  memset(F.Instance().FileName, 0, FileNameBufferSize);
  UINTN Opens = F.Volume.Calls(FileOperation::OpenVolume);
  Bytes Capsule = MakeCapsule(0x40, 1);
  EXPECT_EQ(F.Save({Capsule}), EFI_INVALID_PARAMETER);
  // The two file functions are also called directly, to check that the refusal does not depend on
  // the path through the protocol.
  EXPECT_EQ(WriteCapsuleFile(&F.Instance()), EFI_INVALID_PARAMETER);
  EFI_FILE_PROTOCOL *File = nullptr;
  UINT8 *Buffer = nullptr;
  UINTN Size = 0;
  EXPECT_EQ(ReadCapsuleFile(F.Instance().Volume, F.Instance().FileName, &File, &Buffer, &Size), EFI_INVALID_PARAMETER);
  std::vector<Bytes> Loaded;
  EXPECT_EQ(F.Load(1, &Loaded), EFI_INVALID_PARAMETER);
  EXPECT_EQ(F.Volume.Calls(FileOperation::OpenVolume), Opens);
  EXPECT_EQ(File, nullptr);
  EXPECT_EQ(Buffer, nullptr);
}

// Every listed capsule must lie within the bytes read; a file that breaks
// this is refused before anything is handed out, and stays open for deletion.
TEST(Staging, ACorruptFileIsRefusedWhole) {
  Bytes Big = MakeCapsule(0x40, 1);
  // A 32-bit sum of offset and size would wrap here: behind a combined header and A this capsule
  // starts at 0x50, and 0x50 + 0xFFFFFFFF gives 0x4F, which would seem to lie within the file.
  memset(Big.data() + 24, 0xFF, 4);  // CapsuleImageSize 0xFFFFFFFF
  Bytes Tiny = MakeCapsule(0x40, 1);
  memset(Tiny.data() + 24, 0, 4);
  // 10 is less than the 28-byte header, so a walk that went by it would look for the next capsule
  // in the middle of this one.
  Tiny[24] = 10;
  Bytes Long = MakeCapsule(0x40, 1);
  Long[24] = 0x41;  // one byte more than the file
  const Bytes A = MakeCapsule(0x40, 1);
  const Bytes Header = CombinedHeader(0);
  const struct {
    int Line;
    Bytes File;
    // The volume refuses a read into a null buffer even of 0 bytes: an empty
    // file must not reach it.
    bool RefusesNullRead = false;
  } Cases[] = {
      {__LINE__, {}},
      {__LINE__, {}, true},
      {__LINE__, Bytes{'L'}},  // shorter than a signature
      {__LINE__, Bytes{'L', 'S', 'P'}},
      {__LINE__, Bytes(A.begin(), A.begin() + 27)},
      {__LINE__, Long},
      {__LINE__, Tiny},
      {__LINE__, Big},
      {__LINE__, Bytes{'L', 'S', 'P', 'C'}},
      {__LINE__, Bytes(Header.begin(), Header.begin() + 15)},
      {__LINE__, CombinedHeader(1)},
      {__LINE__, Join({CombinedHeader(2), A})},
      {__LINE__, Join({CombinedHeader(2), A, Bytes(A.begin(), A.begin() + 27)})},
      {__LINE__, Join({CombinedHeader(1), Big})},
      {__LINE__, Join({CombinedHeader(2), A, Big})},
      {__LINE__, Join({CombinedHeader(3), A, Tiny, A})},
      {__LINE__, Join({CombinedHeader(255), A})},
  };
  for (const auto &Case : Cases) {
    // An empty file can lead to an allocation of 0 bytes, which a pool may answer with a block or
    // with null. Neither answer may turn the corrupt file into an allocation failure, so each file
    // runs with both.
    for (auto Answer : {SimulatedPool::ZeroSizeAnswer::Block, SimulatedPool::ZeroSizeAnswer::Null}) {
      SCOPED_TRACE(testing::Message() << "line " << Case.Line << ", AllocatePool(0) gives "
                                      << (Answer == SimulatedPool::ZeroSizeAnswer::Null ? "null" : "a block"));
      Stored F(Case.File);
      F.Sim.Pool().AnswerZeroSize(Answer);
      if (Case.RefusesNullRead) F.Volume.AnswerNullRead(SimulatedVolume::NullReadAnswer::InvalidParameter);
      std::vector<EFI_CAPSULE_HEADER *> List(4, nullptr);
      UINTN Count = 4;
      EXPECT_EQ(F.Store->LoadCapsules(F.Store, List.data(), &Count), EFI_VOLUME_CORRUPTED);
      // Unlike a list that is too small, a corrupt file leaves Count at the room passed in.
      EXPECT_EQ(Count, 4u);
      EXPECT_EQ(List, std::vector<EFI_CAPSULE_HEADER *>(4, nullptr));
      EXPECT_NE(F.Instance().CapsuleFile, nullptr);
      EXPECT_EQ(F.Store->DeleteCapsuleFile(F.Store), EFI_SUCCESS);
      EXPECT_EQ(F.Volume.File(TimeName), nullptr);
      EXPECT_TRUE(F.Sim.Faults().empty());
    }
  }
}

TEST(Staging, BytesBehindTheLastCapsuleAreIgnored) {
  const Bytes A = MakeCapsule(0x40, 1);
  // The file is 0x50 bytes and the capsule's own size says 0x40, so the 0x10 filler bytes lie
  // beyond it. A lone capsule may be shorter than its file but not longer.
  Stored F(Join({A, Bytes(0x10, 0xEE)}));
  std::vector<Bytes> Loaded;
  EXPECT_EQ(F.Load(1, &Loaded), EFI_SUCCESS);
  EXPECT_EQ(Loaded, std::vector<Bytes>{A});
}

TEST(Staging, LoadRefusesNullPointers) {
  Stored F(MakeCapsule(0x40, 1));
  EFI_CAPSULE_HEADER *List[1] = {nullptr};
  UINTN Count = 1;
  EXPECT_EQ(F.Store->LoadCapsules(F.Store, nullptr, &Count), EFI_INVALID_PARAMETER);
  EXPECT_EQ(F.Store->LoadCapsules(F.Store, List, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Count, 1u);
  EXPECT_EQ(F.Instance().CapsuleFile, nullptr);
}

TEST(Staging, AFailedReadClosesTheFile) {
  const struct {
    int Line;
    FileOperation Failing;
    UINTN ShortBy;  // 0: the call fails
    EFI_STATUS Expected;
  } Cases[] = {
      {__LINE__, FileOperation::Read, 0, EFI_DEVICE_ERROR},
      {__LINE__, FileOperation::Read, 1, EFI_DEVICE_ERROR},
      {__LINE__, FileOperation::Read, 0x40, EFI_DEVICE_ERROR},
      {__LINE__, FileOperation::Read, 0, EFI_MEDIA_CHANGED},
      {__LINE__, FileOperation::GetInfo, 0, EFI_DEVICE_ERROR},
      {__LINE__, FileOperation::Open, 0, EFI_NOT_FOUND},
      {__LINE__, FileOperation::OpenVolume, 0, EFI_NO_MEDIA},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    Stored F(MakeCapsule(0x40, 1));
    if (Case.ShortBy != 0) {
      // ShortBy 1 gives 0x3F bytes and ShortBy 0x40 gives none, both with a success status, so the
      // load has to compare the size read with the size expected.
      F.Volume.Shorten(FileOperation::Read, 1, 0x40 - Case.ShortBy);
    } else if (Case.Failing == FileOperation::GetInfo) {
      F.Volume.Fail(FileOperation::GetInfo, 2, EFI_DEVICE_ERROR);  // the size query's status is not examined
    } else {
      F.Volume.Fail(Case.Failing, 1, Case.Expected);
    }
    std::vector<EFI_CAPSULE_HEADER *> List(1, nullptr);
    UINTN Count = 1;
    EXPECT_EQ(F.Store->LoadCapsules(F.Store, List.data(), &Count), Case.Expected);
    EXPECT_EQ(Count, 1u);
    EXPECT_EQ(F.Instance().CapsuleFile, nullptr);
    EXPECT_EQ(F.Instance().Image, nullptr);
    EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
    EXPECT_EQ(F.Sim.Pool().LiveBlocks().size(), 2u);  // the instance and its name buffer
  }
}

TEST(Staging, FreeSpaceIsTheVolumes) {
  Prepared F;
  // The value needs more than 32 bits; cut to 32 it would read 0x23456789. The arguments ~0ull and
  // 5 in the call below must have no influence on the result.
  F.Volume.SetFreeSpace(0x123456789ull);
  UINT64 FreeSpace = 0;
  EXPECT_EQ(F.Store->GetFreeSpace(F.Store, ~0ull, 5, &FreeSpace), EFI_SUCCESS);
  EXPECT_EQ(FreeSpace, 0x123456789ull);
  EXPECT_EQ(F.Store->GetFreeSpace(F.Store, 0, 0, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
}

TEST(Staging, FreeSpaceFailsWithTheVolume) {
  const struct {
    int Line;
    FileOperation Failing;
    // Call 1 of GetInfo asks for the size of the information, and call 2 fills the buffer.
    UINTN Call;
    EFI_STATUS Status;
  } Cases[] = {
      {__LINE__, FileOperation::OpenVolume, 1, EFI_NO_MEDIA},
      {__LINE__, FileOperation::GetInfo, 1, EFI_DEVICE_ERROR},
      {__LINE__, FileOperation::GetInfo, 2, EFI_MEDIA_CHANGED},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    Prepared F;
    F.Volume.Fail(Case.Failing, Case.Call, Case.Status);
    UINT64 FreeSpace = 7;
    EXPECT_EQ(F.Store->GetFreeSpace(F.Store, 0, 0, &FreeSpace), Case.Status);
    EXPECT_EQ(FreeSpace, 7u);
    EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
    EXPECT_EQ(F.Sim.Pool().LiveBlocks().size(), 2u);
  }
}

// Information queries that answer wrongly, or with less than the whole
// information. The simulator's handles answer correctly and wholly, so their
// GetInfo is wrapped on the handles the service opens.
enum class InfoAnswer { SizeQuerySucceeds, ShortSizeQuery, ShortAnswer, LeadingBytesOnly };
// The replaced functions are plain pointers with no room for context, so the chosen behaviour and
// the saved originals live in variables of this file. Each case sets Answer and AnswerSize before
// its calls.
InfoAnswer Answer;
UINTN AnswerSize;  // of the short size query or answer, or of the leading bytes
EFI_FILE_GET_INFO SimulatorGetInfo;
EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *RealVolume;

// Announces and gives the information's first AnswerSize bytes alone.
EFI_STATUS AnswerLeadingBytes(EFI_FILE_PROTOCOL *This, EFI_GUID *Type, UINTN *Size, VOID *Buffer) {
  // This is the usual two-step exchange with AnswerSize as the announced size, so a caller that
  // allocates just that much succeeds on its second call.
  if (Buffer == nullptr || *Size < AnswerSize) {
    *Size = AnswerSize;
    return EFI_BUFFER_TOO_SMALL;
  }
  // The simulator's handle gets a buffer with room for the whole information, since it would
  // refuse one of only AnswerSize bytes. The cut happens in the copy below.
  std::vector<UINT8> Whole(0x400);
  UINTN WholeSize = Whole.size();
  EFI_STATUS Status = SimulatorGetInfo(This, Type, &WholeSize, Whole.data());
  if (Status != EFI_SUCCESS) return Status;
  memcpy(Buffer, Whole.data(), AnswerSize);
  *Size = AnswerSize;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI MisansweringGetInfo(EFI_FILE_PROTOCOL *This, EFI_GUID *Type, UINTN *Size, VOID *Buffer) {
  if (Answer == InfoAnswer::LeadingBytesOnly) return AnswerLeadingBytes(This, Type, Size, Buffer);
  // The size stays as the caller set it, so a caller that takes it for the announced size works
  // with its own initial value.
  if (Buffer == nullptr && Answer == InfoAnswer::SizeQuerySucceeds) return EFI_SUCCESS;
  if (Buffer == nullptr && Answer == InfoAnswer::ShortSizeQuery) {
    *Size = AnswerSize;
    return EFI_BUFFER_TOO_SMALL;
  }
  EFI_STATUS Status = SimulatorGetInfo(This, Type, Size, Buffer);
  // The buffer holds the full information and only the reported size is short, so a reader that
  // ignored the size would find a plausible value and fail the test.
  if (Buffer != nullptr && Status == EFI_SUCCESS) *Size = AnswerSize;
  return Status;
}

EFI_STATUS EFIAPI OpenVolumeWithMisansweringRoot(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *, EFI_FILE_PROTOCOL **Root) {
  EFI_STATUS Status = RealVolume->OpenVolume(RealVolume, Root);
  if (Status == EFI_SUCCESS) {
    // Saved before the swap so that MisansweringGetInfo can still reach the real answer. Only this
    // root handle is changed.
    SimulatorGetInfo = (*Root)->GetInfo;
    (*Root)->GetInfo = MisansweringGetInfo;
  }
  return Status;
}

// An answer must reach to the end of the field read: FreeSpace ends at byte
// 32 of EFI_FILE_SYSTEM_INFO, FileSize at byte 16 of EFI_FILE_INFO. A size
// query that announces just that much is enough.
TEST(Staging, InformationTooShortForItsFieldIsRefused) {
  // FreeSpaceRead turns true at 32 and FileInfoRead at 16, so 15, 16, 31 and 32 test both sides of
  // each limit. An announced size of 31 fails for both, since the simulator then refuses the
  // 31-byte buffer.
  const struct {
    int Line;
    InfoAnswer Answer;
    UINTN Size;
    bool FreeSpaceRead;
    bool FileInfoRead;
  } Cases[] = {
      {__LINE__, InfoAnswer::SizeQuerySucceeds, 0, false, false},
      {__LINE__, InfoAnswer::ShortSizeQuery, 8, false, false},
      {__LINE__, InfoAnswer::ShortSizeQuery, 31, false, false},  // and too small for the real answer
      {__LINE__, InfoAnswer::ShortAnswer, 8, false, false},
      {__LINE__, InfoAnswer::ShortAnswer, 15, false, false},
      {__LINE__, InfoAnswer::ShortAnswer, 16, false, true},
      {__LINE__, InfoAnswer::ShortAnswer, 31, false, true},
      {__LINE__, InfoAnswer::ShortAnswer, 32, true, true},
      {__LINE__, InfoAnswer::LeadingBytesOnly, 15, false, false},
      {__LINE__, InfoAnswer::LeadingBytesOnly, 16, false, true},
      {__LINE__, InfoAnswer::LeadingBytesOnly, 32, true, true},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    Answer = Case.Answer;
    AnswerSize = Case.Size;
    Prepared F;
    RealVolume = F.Volume.Interface();
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL Wrapped = {0x00010000, OpenVolumeWithMisansweringRoot};
    F.Instance().Volume = &Wrapped;
    UINT64 FreeSpace = 7;
    EXPECT_EQ(F.Store->GetFreeSpace(F.Store, 0, 0, &FreeSpace), Case.FreeSpaceRead ? EFI_SUCCESS : EFI_DEVICE_ERROR);
    EXPECT_EQ(FreeSpace, Case.FreeSpaceRead ? SimulatedVolume::DefaultFreeSpace : 7u);

    EFI_FILE_PROTOCOL *Root = nullptr;
    // Opened through the wrapper, so that ReadFileInfo meets the same answers as GetFreeSpace did.
    ASSERT_EQ(OpenVolumeWithMisansweringRoot(&Wrapped, &Root), EFI_SUCCESS);
    EFI_FILE_INFO *Info = ReadFileInfo(Root);
    EXPECT_EQ(Info != nullptr, Case.FileInfoRead);
    // The information block belongs to the caller of ReadFileInfo; left unfreed it would raise the
    // block count below to 3.
    if (Info != nullptr) FreeBuffer(Info);
    Root->Close(Root);
    EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
    EXPECT_EQ(F.Sim.Pool().LiveBlocks().size(), 2u);
  }
}

TEST(Staging, AllocationFailuresLeaveNothingBehind) {
  const Bytes A = MakeCapsule(0x40, 1), B = MakeCapsule(0x60, 2);
  // SaveCapsules over a file of the same name that holds bytes.
  SweepAllocations(
      [&](ServiceFixture &F) {
        F.AddVolume(1);
        F.StartEnabled();
        ASSERT_EQ(F.Request(RequestPrepareNew), EFI_SUCCESS);
        F.Sim.Volumes()[0].PutFile(TimeName, Bytes(0x100, 0xEE));
      },
      [&](ServiceFixture &F) { return F.Save({A, B}); },
      [](ServiceFixture &F, EFI_STATUS Status) {
        // Both statuses are accepted, since this one check has to serve whichever allocation
        // failed in the pass.
        EXPECT_TRUE(Status == EFI_OUT_OF_RESOURCES || Status == EFI_DEVICE_ERROR) << Status;
        EXPECT_EQ(F.Instance().CapsuleFile, nullptr);
        EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
      });
  SweepAllocations(
      [&](ServiceFixture &F) {
        F.AddVolume(1).PutFile(TimeName, Join({CombinedHeader(2), A, B}));
        // 0xB0 is the size of the file put above: 16 + 0x40 + 0x60.
        F.PutRecord(MakeRecord(TimeName, 0xB0));
        F.StartEnabled();
        ASSERT_EQ(F.Request(RequestLocateStored), EFI_SUCCESS);
      },
      [](ServiceFixture &F) {
        std::vector<Bytes> Loaded;
        // The copies are dropped, as the sweep looks at the status. The image that stays behind is
        // a block NewBlocks passes over.
        return F.Load(2, &Loaded);
      },
      [](ServiceFixture &F, EFI_STATUS Status) {
        EXPECT_TRUE(Status == EFI_OUT_OF_RESOURCES || Status == EFI_DEVICE_ERROR) << Status;
        EXPECT_EQ(F.Instance().CapsuleFile, nullptr);
        EXPECT_EQ(F.Instance().Image, nullptr);
        EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
      });
  SweepAllocations(
      [](ServiceFixture &F) {
        F.AddVolume(1);
        F.StartEnabled();
        ASSERT_EQ(F.Request(RequestPrepareNew), EFI_SUCCESS);
      },
      [](ServiceFixture &F) {
        UINT64 FreeSpace = 0;
        return F.Store->GetFreeSpace(F.Store, 0, 0, &FreeSpace);
      },
      [](ServiceFixture &F, EFI_STATUS Status) {
        EXPECT_EQ(Status, EFI_OUT_OF_RESOURCES);
        EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
      });
}

}  // namespace

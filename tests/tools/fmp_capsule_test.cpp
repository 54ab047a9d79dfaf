// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage's capsule layout check: every header and declared size of a
// firmware-management capsule against its bytes, on capsules laid out here
// field by field and on capsules that U-Boot's mkeficapsule makes.
#include "tools/capsule_stage/fmp_capsule.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

#include "tests/tools/fmp_bytes.h"
#include "tests/tools/measured_system.h"
#include "tests/tools/stage_world.h"

namespace {

using namespace fmp_bytes;
using stage_world::StageWorld;

// The smallest item that the cases start from: a version 3 header of 48 bytes (4 version, 16 type,
// 1 index, 3 reserved, 4 and 4 sizes, 8 instance, 8 support) and the 9 bytes of IMAGEDATA, 57 in
// all. The expected messages spell out these sizes, so a change to any field here changes them
// too.
const Item Sound = {3, ImageTypeBytes, 1, 0, 0, "IMAGEDATA", ""};
// 101 bytes: the 28 of the capsule header, 8 of the firmware-management header, one 8-byte offset,
// and the item's 57. It must stay below Sound, since constants of one file are initialized in the
// order they are defined.
const std::string SoundCapsule = FmpCapsule({ItemBytes(Sound)});

// Part is taken by value, so Sound and Signed stay as they were for the next case. Change is a
// plain function pointer, which a lambda converts to only while it captures nothing.
Item With(Item Part, void (*Change)(Item &)) {
  Change(Part);
  return Part;
}

// Each case puts its bytes into a world of its own and looks at the lines the layout check gives:
// one for the capsule, then one for each payload item it reached. A case changes one thing in a
// capsule that is otherwise well formed, so that the last line can only speak of that.
TEST(FmpCapsuleLayout, ChecksEveryHeaderAndSizeAgainstTheBytes) {
  Item Signed = Sound;
  Signed.Support = 1;
  // The image becomes 39 bytes: 8 of monotonic count, 24 of certificate header, 3 of signature and
  // 4 of data. Its certificate length is therefore 24 + 3 = 27.
  Signed.Image = SignedImage(5, "SIG", "DATA");
  const std::string SignedCapsule = FmpCapsule({ItemBytes(Signed)});
  Item Unsupported = Sound;
  Unsupported.Support = 1;
  // 40 zero bytes are more than the 32 an authentication header takes, so the size check passes
  // and the certificate's zero revision and type are what fails.
  Unsupported.Image = std::string(40, '\0');
  struct Case {
    int Line;
    std::string Bytes;
    // A fault in the capsule's own headers or offsets leaves 1 line; a fault inside the first item
    // leaves 2. Embedded drivers get no line: one driver with two items gives 3.
    size_t Lines;
    Verdict Last;
    std::string Subject;  // of the last line, after "capsule PATH"
    std::string Reason;   // a part of the last line's
  };
  // Offsets count from the firmware-management header, 28 bytes into the file. One item's headers
  // end at 8 + 8 = 0x10, and SoundCapsule ends at 101 - 28 = 73 = 0x49, so an item at 0x49 has no
  // bytes left. With a driver the headers end at 0x18, and the 3 bytes of DRV put the item at
  // 0x1B; moving the driver to 0x20 makes that item come before it. A certificate length of 32 is
  // the nearest miss: 8 + 32 = 40, one more than the image's 39 bytes.
  const Case Cases[] = {
      {__LINE__, SoundCapsule, 2, Verdict::Pass, " image 1",
       "image type 3673B45D-6A7C-46F3-9E60-ADABB03F7937, index 1, hardware instance 0, image 9 bytes, vendor code 0 "
       "bytes, header version 3; unsigned: the image carries no authentication"},
      {__LINE__, FmpCapsule({ItemBytes(With(Sound, [](Item &P) { P.Version = 1; }))}), 2, Verdict::Pass, " image 1",
       "header version 1"},
      {__LINE__, FmpCapsule({ItemBytes(With(Sound, [](Item &P) { P.Version = 2, P.Instance = 7; }))}), 2, Verdict::Pass,
       " image 1", "hardware instance 7"},
      {__LINE__, FmpCapsule({ItemBytes(Sound), ItemBytes(With(Sound, [](Item &P) { P.VendorCode = "VC"; }))}, {"DRV"}),
       3, Verdict::Pass, " image 2", "vendor code 2 bytes"},
      {__LINE__, SignedCapsule, 2, Verdict::Pass, " image 1",
       "signed: monotonic count 5, a PKCS#7 signature of 3 bytes over 4 bytes"},
      // The authentication's form alone tells of it before version 3.
      {__LINE__, FmpCapsule({ItemBytes(With(Signed, [](Item &P) { P.Version = 1; }))}), 2, Verdict::Pass, " image 1",
       "signed: monotonic count 5"},
      {__LINE__, Capsule(0x40, '\x11'), 1, Verdict::Pass, "",
       "capsule GUID 11111111-1111-1111-1111-111111111111, 64 bytes; not a firmware-management capsule"},

      {__LINE__, "short file", 1, Verdict::Fail, "", "it holds 10 bytes, fewer than the 28 of a capsule header"},
      {__LINE__, Capsule(0x40, '\x11', 0x41), 1, Verdict::Fail, "",
       "it holds 64 bytes, but its CapsuleImageSize is 65"},
      {__LINE__, Patched(SoundCapsule, 16, Uint32Bytes(20)), 1, Verdict::Fail, "",
       "its HeaderSize 20 lies outside its 28 to 101 bytes"},
      {__LINE__, Patched(SoundCapsule, 16, Uint32Bytes(102)), 1, Verdict::Fail, "",
       "its HeaderSize 102 lies outside its 28 to 101 bytes"},
      {__LINE__, FmpGuid + Uint32Bytes(28) + Uint32Bytes(0) + Uint32Bytes(32) + Uint32Bytes(1), 1, Verdict::Fail, "",
       "its firmware-management header needs 8 bytes after the capsule header, there are 4"},
      {__LINE__, Patched(SoundCapsule, FmpVersionAt, Uint32Bytes(2)), 1, Verdict::Fail, "",
       "its firmware-management header has version 2, not 1"},
      {__LINE__, FmpCapsule({}, {"DRV"}), 1, Verdict::Fail, "", "it holds no payload item"},
      {__LINE__, Patched(SoundCapsule, PayloadCountAt, Uint16Bytes(1000)), 1, Verdict::Fail, "",
       "its offset list of 1000 items reaches past the capsule's end"},
      {__LINE__, Patched(SoundCapsule, FirstOffsetAt, Uint64Bytes(8)), 1, Verdict::Fail, "",
       "payload item 1 at offset 0x8 lies within the headers, which end at 0x10"},
      {__LINE__, Patched(FmpCapsule({ItemBytes(Sound), ItemBytes(Sound)}), FirstOffsetAt + 8, Uint64Bytes(0x18)), 1,
       Verdict::Fail, "", "payload item 2 at offset 0x18 does not follow the item before it"},
      {__LINE__, Patched(FmpCapsule({ItemBytes(Sound)}, {"DRV"}), FirstOffsetAt, Uint64Bytes(0x10)), 1, Verdict::Fail,
       "", "embedded driver 1 at offset 0x10 lies within the headers, which end at 0x18"},
      {__LINE__, Patched(FmpCapsule({ItemBytes(Sound)}, {"DRV"}), FirstOffsetAt, Uint64Bytes(0x20)), 1, Verdict::Fail,
       "", "payload item 1 at offset 0x1B does not follow the item before it"},
      {__LINE__, Patched(SoundCapsule, FirstOffsetAt, Uint64Bytes(0x49)), 1, Verdict::Fail, "",
       "payload item 1 at offset 0x49 lies past the capsule's end at 0x49"},
      {__LINE__, Patched(SoundCapsule, ItemAt, Uint32Bytes(4)), 2, Verdict::Fail, " image 1",
       "its image header has version 4, not 1 to 3"},
      {__LINE__, Patched(SoundCapsule, ItemAt, Uint32Bytes(0)), 2, Verdict::Fail, " image 1",
       "its image header has version 0"},
      {__LINE__,
       Patched(FmpCapsule({ItemBytes(With(Sound, [](Item &P) { P.Version = 2, P.Image = ""; }))}), ItemAt,
               Uint32Bytes(3)),
       2, Verdict::Fail, " image 1", "its 40 bytes cannot hold the 48 of a version 3 image header"},
      {__LINE__, Patched(SoundCapsule, ImageSizeAt, Uint32Bytes(10)), 2, Verdict::Fail, " image 1",
       "its header (48), image (10) and vendor code (0) make 58 bytes, but the item spans 57"},
      {__LINE__, Patched(SoundCapsule, ImageSizeAt, Uint32Bytes(8)), 2, Verdict::Fail, " image 1",
       "make 56 bytes, but the item spans 57"},
      {__LINE__, FmpCapsule({ItemBytes(With(Sound, [](Item &P) { P.Index = 0; }))}), 2, Verdict::Fail, " image 1",
       "its UpdateImageIndex is 0"},
      {__LINE__, FmpCapsule({ItemBytes(With(Sound, [](Item &P) { P.Support = 1; }))}), 2, Verdict::Fail, " image 1",
       "it declares authentication, but its image of 9 bytes cannot hold the 32 of its header"},
      {__LINE__, FmpCapsule({ItemBytes(Unsupported)}), 2, Verdict::Fail, " image 1",
       "it declares authentication, but its certificate has revision 0x0000 and type 0x0000, not 0x0200 and 0x0EF1"},
      {__LINE__, Patched(SignedCapsule, DwLengthAt, Uint32Bytes(23)), 2, Verdict::Fail, " image 1",
       "its certificate length 23 is below the 24 bytes"},
      {__LINE__, Patched(SignedCapsule, DwLengthAt, Uint32Bytes(1000)), 2, Verdict::Fail, " image 1",
       "its authentication (8 + 1000 bytes) reaches past its image of 39 bytes"},
      {__LINE__, Patched(SignedCapsule, DwLengthAt, Uint32Bytes(32)), 2, Verdict::Fail, " image 1",
       "its authentication (8 + 32 bytes) reaches past its image of 39 bytes"},
      {__LINE__, Patched(SignedCapsule, CertTypeAt, std::string(16, '\x11')), 2, Verdict::Fail, " image 1",
       "its certificate type 11111111-1111-1111-1111-111111111111 is not EFI_CERT_TYPE_PKCS7_GUID"},
      {__LINE__, FmpCapsule({ItemBytes(With(Signed, [](Item &P) { P.Image = SignedImage(5, "", "DATA"); }))}), 2,
       Verdict::Fail, " image 1", "its certificate holds no signature"},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    std::string Path = World.PutCapsule("x.cap", Test.Bytes);
    CapsuleLayout Layout = ReadCapsuleLayout(World.Os, Path);
    // An assertion rather than an expectation, because back() on an empty vector is undefined.
    ASSERT_EQ(Layout.Lines.size(), Test.Lines);
    const CheckLine &Last = Layout.Lines.back();
    EXPECT_EQ(Last.Result, Test.Last) << Last.Reason;
    EXPECT_EQ(Last.Subject, "capsule " + Path + Test.Subject);
    EXPECT_NE(Last.Reason.find(Test.Reason), std::string::npos) << Last.Reason;
    // LayoutIsSound must agree with the last line: one failed line makes the whole layout unsound.
    EXPECT_EQ(LayoutIsSound(Layout), Test.Last == Verdict::Pass);
    // The lines before the last must all pass, which shows that the check stops at the first
    // fault. Writing Index + 1 < size() avoids subtracting from an unsigned size.
    for (size_t Index = 0; Index + 1 < Layout.Lines.size(); ++Index) {
      EXPECT_EQ(Layout.Lines[Index].Result, Verdict::Pass) << Layout.Lines[Index].Reason;
    }
  }
}

TEST(FmpCapsuleLayout, AFileThatCannotBeReadIsAFailedLine) {
  struct Case {
    int Line;
    std::string Path;
    // Maps a call and its path to the errno it is made to fail with.
    std::map<std::string, int> FailingCalls;
    std::string Reason;
  };
  const Case Cases[] = {
      {__LINE__, "/capsules/none.cap", {}, "opening capsule /capsules/none.cap: No such file or directory"},
      {__LINE__, "/capsules", {}, "capsule /capsules is not a regular file"},
      {__LINE__,
       "/capsules/x.cap",
       {{"Read /capsules/x.cap", EIO}},
       "reading capsule /capsules/x.cap: Input/output error"},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    // A sound capsule is there in each case, so the failure can come only from the path or from
    // the failing call, not from the bytes.
    World.PutCapsule("x.cap", SoundCapsule);
    World.Os.FailingCalls = Test.FailingCalls;
    CapsuleLayout Layout = ReadCapsuleLayout(World.Os, Test.Path);
    ASSERT_EQ(Layout.Lines.size(), 1u);
    EXPECT_EQ(Layout.Lines[0].Result, Verdict::Fail);
    EXPECT_EQ(Layout.Lines[0].Reason, Test.Reason);
  }
}

// The cases above share their idea of the format with the helpers that lay them out; here an
// independent tool makes the bytes. The capsules are real files in the scratch folder, hence
// LinuxSystemCalls instead of a StageWorld.
TEST(FmpCapsuleLayout, ReadsTheCapsulesMkeficapsuleMakes) {
  Producers Make;
  const std::string Image(5000, '\x5A');
  struct Case {
    int Line;
    std::string Signer;
    std::vector<std::string> More;
    UINT64 Instance;
  };
  const Case Cases[] = {
      {__LINE__, "", {}, 0},
      {__LINE__, "", {"--instance", "3"}, 3},
      {__LINE__, "a", {}, 0},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    std::string Path = Make.MakeCapsule("made.cap", Image, Test.Signer, 5, Test.More);
    // Failures collects the output of every failed run, those of the Producers constructor
    // included, so this also catches an openssl that could not make the keys.
    ASSERT_EQ(Make.Failures, "");
    LinuxSystemCalls Os;
    CapsuleLayout Layout = ReadCapsuleLayout(Os, Path);
    ASSERT_TRUE(LayoutIsSound(Layout)) << Layout.Lines.back().Reason;
    EXPECT_TRUE(Layout.FirmwareManagement);
    ASSERT_EQ(Layout.Images.size(), 1u);
    const FmpImage &Made = Layout.Images[0];
    // The GUID's first three fields are stored little-endian: the text 3673b45d is 5D B4 73 36 in
    // memory, as ImageTypeBytes has it.
    EXPECT_EQ(memcmp(&Made.ImageTypeId, ImageTypeBytes.data(), 16), 0);
    EXPECT_EQ(Made.ImageIndex, 1);
    EXPECT_EQ(Made.HardwareInstance, Test.Instance);
    EXPECT_EQ(Made.Authenticated, !Test.Signer.empty());
    // Without a signer MakeCapsule drops the count, and the image is just the 5000 bytes. With
    // one, the image also holds the authentication, so its data is compared through SignedSize
    // below.
    if (Test.Signer.empty()) {
      EXPECT_EQ(Made.ImageSize, Image.size());
      continue;
    }
    EXPECT_EQ(Made.MonotonicCount, 5u);
    EXPECT_EQ(Made.SignedSize, Image.size());
    // The signed data starts right where the signature ends, and with one item and no vendor code
    // it runs to the end of the file.
    EXPECT_EQ(Made.SignatureOffset + Made.SignatureSize, Made.SignedOffset);
    EXPECT_EQ(Made.SignedOffset + Made.SignedSize, Layout.FileSize);
  }
}

// A payload item of 256 MiB ahead of a second one: the check reads past it in
// small pieces instead of holding it.
TEST(FmpCapsuleLayout, ReadsPastLargeImagesInSmallPieces) {
  constexpr uint32_t Large = 256u << 20;
  Item First = Sound;
  First.Image = "";
  // The header is built for an empty image, then the image size at byte 24 of the item is patched
  // to 268435456, so the image itself is never built in memory.
  std::string FirstHeader = Patched(ItemBytes(First), 24, Uint32Bytes(Large));
  std::string Second = ItemBytes(Sound);
  // 24 is the 8 bytes of the firmware-management header plus two 8-byte offsets. With the 48 of
  // the first item's header and the image, the second item lies at 24 + 48 + 268435456 = 268435528
  // from that header.
  uint64_t SecondOffset = 24 + FirstHeader.size() + Large;
  std::string Head = FmpGuid + Uint32Bytes(28) + Uint32Bytes(0) +
                     Uint32Bytes(static_cast<uint32_t>(28 + SecondOffset + Second.size())) + Uint32Bytes(1) +
                     Uint16Bytes(0) + Uint16Bytes(2) + Uint64Bytes(24) + Uint64Bytes(SecondOffset) + FirstHeader;
  ScratchFolder Scratch;
  std::string Path = Scratch.File("large.cap");
  {
    std::ofstream File(Path, std::ios::binary);
    File << Head;
    // Seeking past the end and writing there leaves a gap that reads as zeros and stands for the
    // large image. The 28 turns the offset into a file position, and the closing brace flushes the
    // file before it is read.
    File.seekp(28 + SecondOffset);
    File << Second;
  }
  MeasuredSystem Os;
  CapsuleLayout Layout = ReadCapsuleLayout(Os, Path);
  ASSERT_TRUE(LayoutIsSound(Layout)) << Layout.Lines.back().Reason;
  ASSERT_EQ(Layout.Images.size(), 2u);
  EXPECT_EQ(Layout.Images[0].ImageSize, Large);
  // The layout reports offsets from the start of the file, unlike the offset list inside the
  // capsule.
  EXPECT_EQ(Layout.Images[1].Offset, 28 + SecondOffset);
  // Largest holds the size asked for, not the size returned, so one request above 65536 bytes
  // fails the test even if the read comes back short.
  EXPECT_LE(Os.Largest, 1u << 16);
}

}  // namespace

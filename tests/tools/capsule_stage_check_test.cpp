// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage check, the same checks at the start of every stage, and what
// status says after the reboot: on capsules that U-Boot's mkeficapsule makes,
// signed with keys made at test time, and the firmware's reports laid out as
// Linux shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/tools/firmware_reports.h"

namespace {

using namespace firmware_reports;
using namespace stage_world;

// A StageWorld with capsules from real producers: "signed.cap" (key "a"),
// "unsigned.cap", "tampered.cap" (signed, one image byte changed), and a
// resource table entry for their image type.
class CheckWorld : public ::testing::Test {
 public:
  // Runs once for all tests of the fixture. The capsules are kept as bytes, so SetUp can give each
  // test its own unchanged copies without making and signing them again.
  static void SetUpTestSuite() {
    Make = new fmp_bytes::Producers;
    SignedBytes = ReadText(Make->MakeCapsule("signed.cap", Image, "a", 5));
    UnsignedBytes = ReadText(Make->MakeCapsule("unsigned.cap", Image));
    ASSERT_EQ(Make->Failures, "");
  }
  // Make has to live until the last test is done, since each SetUp still asks it for the
  // certificates.
  static void TearDownTestSuite() { delete Make; }

  // Runs before each test on a new World. The table entry must name the capsules' image type, or
  // the target check would fail in the rows that expect it to pass.
  void SetUp() override {
    World.PutCapsule("signed.cap", SignedBytes);
    World.PutCapsule("unsigned.cap", UnsignedBytes);
    std::string Tampered = SignedBytes;
    // Flips one bit in the last byte, which belongs to the image. Size and headers stay as they
    // were, so the capsule still parses and only the signature check can tell the difference.
    Tampered[Tampered.size() - 1] ^= 1;
    World.PutCapsule("tampered.cap", Tampered);
    World.Put("/certificates/a.crt", ReadText(Make->Certificate("a")));
    // This key signed nothing here: checking signed.cap against it must fail although the capsule
    // itself is intact.
    World.Put("/certificates/b.der", ReadText(Make->Certificate("b", true)));
    PutEntry(World, 0, {fmp_bytes::ImageType});
  }

  static inline fmp_bytes::Producers *Make = nullptr;
  // The size of the image counts in the row on free space, whose expected text gives the room this
  // staging needs.
  static inline const std::string Image = std::string(5000, '\x5A');
  static inline std::string SignedBytes, UnsignedBytes;
  StageWorld World;
};

// Change may be null for a row that uses the fixture's world as it is. Output holds parts to look
// for, so lines that a row does not name may appear too.
struct CheckCase {
  int Line;
  std::vector<std::string> Words;  // after "check"
  std::function<void(StageWorld &)> Change;
  int ExitStatus;
  std::vector<std::string> Output;  // each must appear
};

TEST_F(CheckWorld, EachCheckPrintsItsLineAndCheckChangesNothing) {
  const std::string Target = "pass  capsule /capsules/unsigned.cap image 1 target: image type " +
                             std::string("3673B45D-6A7C-46F3-9E60-ADABB03F7937 is entry0");
  // A failed check gives exit status 1, while a warning alone leaves it at 0. The row with 4096
  // free bytes shows that kB means 1000 bytes: 4096 / 1000 is printed as 4.1 kB. In the JSON row 5
  // passed and 1 failed add up to the 6 checks of the first row, with only the one on the
  // variables changed.
  const CheckCase Cases[] = {
      {__LINE__, {"/capsules/unsigned.cap"}, nullptr, 0,
       {"pass  capsule /capsules/unsigned.cap: ", Target, "pass  ESP /efi: ", "needed, ",
        "pass  variables /sys/firmware/efi/efivars: efivarfs, mounted writable\n",
        "pass  driver: CapsuleFileStore.efi revision 0x1004 started in this boot\n", "check: 6 passed, 0 warnings, 0 failed\n"}},
      {__LINE__, {"--certificate", "/certificates/a.crt", "/capsules/signed.cap"}, nullptr, 0,
       {"pass  capsule /capsules/signed.cap image 1 signature: "}},
      {__LINE__, {"--certificate=/certificates/a.crt", "/capsules/tampered.cap"}, nullptr, 1,
       {"fail  capsule /capsules/tampered.cap image 1 signature: ", "check: ", ", 1 failed\n"}},
      {__LINE__, {"--certificate", "/certificates/b.der", "/capsules/signed.cap"}, nullptr, 1,
       {"fail  capsule /capsules/signed.cap image 1 signature: "}},
      // Without a table no target can be checked: a warning, once.
      {__LINE__, {"/capsules/unsigned.cap", "/capsules/signed.cap"},
       [](StageWorld &World) { std::filesystem::remove_all(World.Real(Esrt)); }, 0,
       {"warn  resource table: the firmware gives no resource table", "1 warning"}},
      {__LINE__, {"/capsules/unsigned.cap"}, [](StageWorld &World) { PutEntry(World, 0, {OtherGuidText}); }, 1,
       {"fail  capsule /capsules/unsigned.cap image 1 target: no entry of the firmware's resource table"}},
      {__LINE__, {"/capsules/unsigned.cap"}, [](StageWorld &World) { World.Os.FreeBytes["/efi"] = 4096; }, 1,
       {"fail  ESP /efi: has 4.1 kB free, and this staging needs 12.3 kB"}},
      {__LINE__, {"/capsules/unsigned.cap"}, [](StageWorld &World) { World.Os.ReadOnlyFolders = {Efivars}; }, 1,
       {"fail  variables /sys/firmware/efi/efivars: efivarfs is mounted read-only"}},
      {__LINE__, {"/capsules/unsigned.cap"},
       [](StageWorld &World) { std::filesystem::remove(World.Real(RevisionPath)); }, 1,
       {"fail  driver: no " + RevisionPath + ": CapsuleFileStore.efi did not start in this boot"}},
      {__LINE__, {"/capsules/missing.cap"}, nullptr, 1, {"fail  capsule /capsules/missing.cap: opening "}},
      {__LINE__, {"--esp", "/missing", "/capsules/unsigned.cap"}, nullptr, 1,
       {"fail  folders: opening the ESP folder /missing: No such file or directory\n"}},
      {__LINE__, {"--json", "/capsules/unsigned.cap"},
       [](StageWorld &World) { World.Os.ReadOnlyFolders = {Efivars}; }, 1,
       {"{\"checks\":[{\"subject\":\"capsule /capsules/unsigned.cap\",\"verdict\":\"pass\",",
        "{\"subject\":\"variables /sys/firmware/efi/efivars\",\"verdict\":\"fail\",\"reason\":\"efivarfs is mounted read-only",
        "\"passed\":5,\"warnings\":0,\"failed\":1}\n"}},
  };
  for (const CheckCase &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    // An alias for the fixture's world, not a copy: what Change does would stay for the following
    // rows if the end of the loop did not undo it.
    StageWorld &Here = World;
    // Calling an empty std::function throws, so rows with nullptr are skipped here.
    if (Test.Change) Test.Change(Here);
    // Taken after Change, so that the comparison below sees only what the tool did.
    Files Before = Here.Snapshot();
    std::vector<std::string> Words = {"check"};
    Words.insert(Words.end(), Test.Words.begin(), Test.Words.end());
    ToolRun Run = Here.Run(Words);
    EXPECT_EQ(Run.ExitStatus, Test.ExitStatus) << Run.Output << Run.Errors;
    // Failed checks are part of the report on standard output; standard error stays empty even
    // with exit status 1.
    EXPECT_EQ(Run.Errors, "");
    for (const std::string &Part : Test.Output) EXPECT_NE(Run.Output.find(Part), std::string::npos) << Run.Output;
    EXPECT_EQ(Here.Snapshot(), Before);
    // Undo the change for the next row.
    Here.Os.FreeBytes.clear();
    // Together with the lines around it this restores what the rows above alter: free space,
    // read-only folders, the driver's revision file and the resource table. A new row that alters
    // something else needs its own undoing here.
    Here.Os.ReadOnlyFolders.clear();
    Here.Put(RevisionPath, RevisionFile);
    PutEntry(Here, 0, {fmp_bytes::ImageType});
  }
}

TEST_F(CheckWorld, AFailedCheckRefusesTheStagingAndForceGoesPastOnlyWhatItMay) {
  // Errors is a single part of standard error, so two rows with the same setup check two parts of
  // one message. An empty Errors is found in any text and checks nothing.
  struct Case {
    int Line;
    std::vector<std::string> Words;  // after "stage"
    std::function<void(StageWorld &)> Change;
    int ExitStatus;
    std::string Errors;  // a part of standard error
  };
  // Exit status 3 means refused, 0 staged. The target and driver checks become warnings with
  // --force; a read-only efivarfs, too little room and a signature that fails stay refusals. The
  // closing message offers --force in the row where it would help and leaves the offer out where
  // --force was given and did not.
  const Case Cases[] = {
      {__LINE__, {"/capsules/unsigned.cap"}, [](StageWorld &W) { PutEntry(W, 0, {OtherGuidText}); }, 3,
       "image 1 target: no entry of the firmware's resource table"},
      {__LINE__, {"/capsules/unsigned.cap"}, [](StageWorld &W) { PutEntry(W, 0, {OtherGuidText}); }, 3,
       "capsule-stage: a check failed, so nothing is staged; --force stages all the same\n"},
      {__LINE__, {"--force", "/capsules/unsigned.cap"}, [](StageWorld &W) { PutEntry(W, 0, {OtherGuidText}); }, 0,
       "capsule-stage: warning: capsule /capsules/unsigned.cap image 1 target: no entry of the firmware's resource "
       "table"},
      {__LINE__, {"--force", "/capsules/unsigned.cap"},
       [](StageWorld &W) { std::filesystem::remove(W.Real(RevisionPath)); }, 0, "(--force goes on)\n"},
      // Never past a read-only efivarfs, too little room, or a signature asked for.
      {__LINE__, {"--force", "/capsules/unsigned.cap"}, [](StageWorld &W) { W.Os.ReadOnlyFolders = {Efivars}; }, 3,
       "capsule-stage: variables /sys/firmware/efi/efivars: efivarfs is mounted read-only"},
      {__LINE__, {"--force", "/capsules/unsigned.cap"}, [](StageWorld &W) { W.Os.FreeBytes["/efi"] = 0; }, 3,
       "capsule-stage: a check failed, so nothing is staged\n"},
      {__LINE__, {"--force", "--certificate", "/certificates/a.crt", "/capsules/tampered.cap"}, nullptr, 3,
       "capsule-stage: capsule /capsules/tampered.cap image 1 signature: "},
      {__LINE__, {"--certificate", "/certificates/a.crt", "/capsules/signed.cap"}, nullptr, 0, ""},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    // A staging changes its world, so each row gets a new one. The capsules and the certificate
    // are copied over from the fixture's world, whose own files stay as SetUp put them.
    StageWorld Here;
    for (const std::string &Name : {"signed.cap", "unsigned.cap", "tampered.cap"}) {
      Here.PutCapsule(Name, ReadText(World.Real("/capsules/" + Name)));
    }
    Here.Put("/certificates/a.crt", ReadText(World.Real("/certificates/a.crt")));
    PutEntry(Here, 0, {fmp_bytes::ImageType});
    if (Test.Change) Test.Change(Here);
    // Comes after Change, so a refusal is measured against the altered world and not against the
    // one before it.
    Files Before = Here.Snapshot();
    std::vector<std::string> Words = {"stage"};
    Words.insert(Words.end(), Test.Words.begin(), Test.Words.end());
    ToolRun Run = Here.Run(Words);
    EXPECT_EQ(Run.ExitStatus, Test.ExitStatus) << Run.Errors;
    EXPECT_NE(Run.Errors.find(Test.Errors), std::string::npos) << Run.Errors;
    // A refusal must leave the files as they were. A staging must begin its output with the staged
    // file; rfind with position 0 matches only at the start of the text.
    if (Test.ExitStatus == 3) EXPECT_EQ(Here.Snapshot(), Before);
    if (Test.ExitStatus == 0) EXPECT_EQ(Run.Output.rfind("staged /efi/BIOS_094501.cap: ", 0), 0u) << Run.Output;
  }
}

// After the reboot the record is gone and the firmware has left its results.
TEST(CapsuleStageResults, StatusTellsWhatBecameOfEachStagedCapsule) {
  // The same bytes as the GUIDs of the capsules staged below, since status finds a capsule's
  // result by its GUID. With all 16 bytes equal, the byte order of a GUID's text form does not
  // matter.
  const std::string GuidA(16, '\x11'), GuidB(16, '\x22');
  // Built as an EFI error: the top bit set, and 0x15 as the code that status prints as Aborted.
  constexpr uint64_t Aborted = 0x8000000000000015ull;
  struct Case {
    int Line;
    std::function<void(StageWorld &)> Firmware;  // what the firmware did in the retrieval boot
    std::vector<std::string> Output;
  };
  const Case Cases[] = {
      {__LINE__,
       [&](StageWorld &World) {
         // Capsule0000 is written again over the earlier update's result of the same name and
         // GUID. Status must take the new content, which says applied, and not the old one, which
         // says Aborted.
         PutIndex(World, "CapsuleMax", "Capsule0001");
         PutVariable(World, "Capsule0000", Result(GuidA, 0));
         PutVariable(World, "Capsule0001", Result(GuidB, Aborted));
         PutIndex(World, "CapsuleLast", "Capsule0001");
       },
       {"last staging: 2024-05-06 09:45:01 UTC, \\BIOS_094501.cap, 2 capsules\n",
        "  capsule /capsules/a: applied\n", "  capsule /capsules/b: failed: Aborted\n",
        ": failed: Aborted, from Capsule0001, processed 2024-05-06 23:05:09\n"}},
      // Nothing new since the staging: not processed.
      {__LINE__, [](StageWorld &) {}, {"  capsule /capsules/a: not processed\n", "  capsule /capsules/b: not processed\n"}},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    // A result of an earlier update, which is never this staging's.
    PutIndex(World, "CapsuleMax", "Capsule0000");
    // It has the GUID of capsule a and an error status, so a match by GUID alone would report a as
    // failed. The row in which the firmware does nothing expects "not processed" instead.
    PutVariable(World, "Capsule0000", Result(GuidA, Aborted, {2024, 5, 1, 8, 0, 0}));
    PutIndex(World, "CapsuleLast", "Capsule0000");
    // The capsules get the GUIDs of GuidA and GuidB, in that order. The record and the file that
    // this staging writes are removed again below.
    ToolRun Staged = World.Run(
        {"stage", World.PutCapsule("a", Capsule(0x40, '\x11')), World.PutCapsule("b", Capsule(0x60, '\x22'))});
    ASSERT_EQ(Staged.ExitStatus, 0) << Staged.Errors;
    // Before the reboot both the record and the file exist, so the staging is still pending
    // although an older result for a's GUID is there.
    ToolRun Waiting = World.Run({"status"});
    EXPECT_NE(Waiting.Output.find(", 2 capsules, pending\n  capsule /capsules/a: pending\n"), std::string::npos)
        << Waiting.Output;
    // The retrieval boot: the driver takes the record, LoadCapsules the file.
    std::filesystem::remove(World.Real(RecordPath));
    std::filesystem::remove(World.Real("/efi/BIOS_094501.cap"));
    // Runs after the record and the file are gone, the state in which a system comes up after the
    // retrieval boot.
    Test.Firmware(World);
    ToolRun Run = World.Run({"status"});
    // Status 1 says that no staging is pending. It is the same whether the capsules were applied,
    // failed or not processed, so a script has to read the output to tell these apart.
    EXPECT_EQ(Run.ExitStatus, 1) << Run.Output;
    for (const std::string &Part : Test.Output) EXPECT_NE(Run.Output.find(Part), std::string::npos) << Run.Output;
    // "staging" speaks of the record, which is gone, while the paths and GUIDs come from what was
    // kept about the last staging.
    ToolRun Json = World.Run({"status", "--json"});
    EXPECT_NE(Json.Output.find("\"staging\":\"none\""), std::string::npos) << Json.Output;
    EXPECT_NE(Json.Output.find("\"path\":\"/capsules/a\",\"guid\":\"11111111-1111-1111-1111-111111111111\""),
              std::string::npos)
        << Json.Output;
  }
}

// The state file is what lets status speak of a last staging. Cancel must delete it too, or status
// would go on to report capsules that were withdrawn as not processed.
TEST(CapsuleStageResults, CancelTakesTheStateFileWithTheStaging) {
  StageWorld World;
  // Fatal on failure, since without a staging the checks on the state file below would mean
  // nothing.
  ASSERT_EQ(World.Run({"stage", World.PutCapsule("a", Capsule(0x40, '\x11'))}).ExitStatus, 0);
  EXPECT_TRUE(std::filesystem::exists(World.Real("/var/lib/capsule-stage/staging")));
  ToolRun Cancelled = World.Run({"cancel"});
  EXPECT_EQ(Cancelled.ExitStatus, 0) << Cancelled.Errors;
  EXPECT_FALSE(std::filesystem::exists(World.Real("/var/lib/capsule-stage/staging")));
  EXPECT_EQ(World.Run({"status"}).Output.find("last staging"), std::string::npos);
}

}  // namespace

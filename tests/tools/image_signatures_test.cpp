// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage's signature check on capsules that U-Boot's mkeficapsule
// signs with keys made at test time: a sound signature verifies with its
// certificate in either form and with no other, and each kind of damage fails
// with its own reason.
#include "tools/capsule_stage/image_signatures.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/tools/fmp_bytes.h"
#include "tests/tools/measured_system.h"
#include "tests/tools/stage_world.h"

namespace {

using namespace fmp_bytes;

uint32_t Uint32At(const std::string &Bytes, size_t At) {
  uint32_t Value = 0;
  for (size_t Index = 4; Index > 0; --Index) Value = Value << 8 | static_cast<uint8_t>(Bytes[At + Index - 1]);
  return Value;
}

std::string SignatureOf(const std::string &Capsule) {
  return Capsule.substr(CertDataAt, Uint32At(Capsule, DwLengthAt) - 24);
}

// The capsule with CertData replaced and its sizes made to fit.
std::string WithSignature(const std::string &Capsule, const std::string &Signature) {
  std::string Bytes =
      Capsule.substr(0, CertDataAt) + Signature + Capsule.substr(DwLengthAt + Uint32At(Capsule, DwLengthAt));
  uint32_t Change = static_cast<uint32_t>(Signature.size() - SignatureOf(Capsule).size());
  for (size_t At : {size_t{24}, ImageSizeAt, DwLengthAt})
    Bytes = Patched(Bytes, At, Uint32Bytes(Uint32At(Bytes, At) + Change));
  return Bytes;
}

std::string Flipped(std::string Bytes, size_t At) {
  Bytes[At] = static_cast<char>(Bytes[At] ^ 0x01);
  return Bytes;
}

// The cases build their capsules and certificates from the fixture, so its
// members are theirs to read.
class ImageSignatures : public ::testing::Test {
 public:
  void SetUp() override {
    SignedPath = Make.MakeCapsule("signed.cap", Image, "a", 5);
    UnsignedPath = Make.MakeCapsule("unsigned.cap", Image);
    ASSERT_EQ(Make.Failures, "");
    Signed = ReadText(SignedPath);
  }

  std::vector<CheckLine> Verify(const std::string &Path, const std::string &Certificate) {
    TrustedCertificates Trusted;
    std::string Failure = LoadCertificates(Os, Certificate, &Trusted);
    EXPECT_EQ(Failure, "");
    return VerifyImageSignatures(Os, ReadCapsuleLayout(Os, Path), Trusted);
  }

  Producers Make;
  const std::string Image = std::string(3000, '\x3C') + "end";
  std::string SignedPath, UnsignedPath, Signed;
  LinuxSystemCalls Os;
};

TEST_F(ImageSignatures, VerifyWithTheSignersCertificateOnly) {
  struct Case {
    int Line;
    std::function<std::string(ImageSignatures &)> Capsule;
    std::function<std::string(ImageSignatures &)> Certificate;
    Verdict Result;
    std::string Reason;  // a part of the line's
  };
  const auto SignedOne = [](ImageSignatures &T) { return T.SignedPath; };
  const auto CertificateA = [](ImageSignatures &T) { return T.Make.Certificate("a"); };
  // The signed capsule with one bit changed, at the offset Where gives for it.
  const auto Damaged = [](size_t (*Where)(const std::string &)) {
    return
        [Where](ImageSignatures &T) { return T.Make.Scratch.Write("damaged.cap", Flipped(T.Signed, Where(T.Signed))); };
  };
  const Case Cases[] = {
      {__LINE__, SignedOne, CertificateA, Verdict::Pass,
       "verified: signed by CN=capsule signer a, trusted through " /* the path follows */},
      {__LINE__, SignedOne, [](ImageSignatures &T) { return T.Make.Certificate("a", true); }, Verdict::Pass,
       "over 3003 bytes and monotonic count 5"},
      {__LINE__, SignedOne,
       [](ImageSignatures &T) {
         return T.Make.Scratch.Write("bundle.crt",
                                     ReadText(T.Make.Certificate("b")) + ReadText(T.Make.Certificate("a")));
       },
       Verdict::Pass, "signed by CN=capsule signer a"},
      {__LINE__, SignedOne, [](ImageSignatures &T) { return T.Make.Certificate("b"); }, Verdict::Fail,
       "its signer CN=capsule signer a does not chain to a certificate of "},
      // The last byte of the image, then a byte of the monotonic count.
      {__LINE__, Damaged([](const std::string &Bytes) { return Bytes.size() - 1; }), CertificateA, Verdict::Fail,
       "the image is not what was signed: a byte of it, or its monotonic count, differs"},
      {__LINE__, Damaged([](const std::string &) { return ImageAt; }), CertificateA, Verdict::Fail,
       "the image is not what was signed"},
      // The last byte of the signature value itself.
      {__LINE__, Damaged([](const std::string &Bytes) { return CertDataAt + SignatureOf(Bytes).size() - 1; }),
       CertificateA, Verdict::Fail, "the signature does not verify with its signer's key"},
      {__LINE__, [](ImageSignatures &T) { return T.UnsignedPath; }, CertificateA, Verdict::Fail,
       "the image carries no authentication, so there is no signature to verify"},
      {__LINE__,
       [](ImageSignatures &T) {
         std::string Signature = SignatureOf(T.Signed);
         return T.Make.Scratch.Write("cut.cap", WithSignature(T.Signed, Signature.substr(0, Signature.size() - 10)));
       },
       CertificateA, Verdict::Fail, "is not DER PKCS#7 signed data: it is cut short or damaged"},
      {__LINE__,
       [](ImageSignatures &T) { return T.Make.Scratch.Write("cut.cap", WithSignature(T.Signed, "\x30\x82\x05")); },
       CertificateA, Verdict::Fail, "its signature of 3 bytes is not DER PKCS#7 signed data"},
      // The SignedData without its ContentInfo, as some signers give it.
      {__LINE__,
       [](ImageSignatures &T) {
         std::string Signature = SignatureOf(T.Signed);
         return T.Make.Scratch.Write("bare.cap", WithSignature(T.Signed, Signature.substr(19)));
       },
       CertificateA, Verdict::Pass, "signed by CN=capsule signer a"},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    std::vector<CheckLine> Lines = Verify(Test.Capsule(*this), Test.Certificate(*this));
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].Result, Test.Result) << Lines[0].Reason;
    EXPECT_NE(Lines[0].Reason.find(Test.Reason), std::string::npos) << Lines[0].Reason;
    EXPECT_NE(Lines[0].Subject.find(" image 1 signature"), std::string::npos) << Lines[0].Subject;
  }
}

// A signer whose certificate a CA issued: the CA's certificate is trusted
// through the chain, and so is the signer's own, as firmware takes any
// certificate of the chain for its anchor.
TEST_F(ImageSignatures, VerifyThroughTheIssuersCertificate) {
  Make.MakeIssued("leaf", "a");
  std::string Path = Make.MakeCapsule("issued.cap", Image, "leaf", 7);
  ASSERT_EQ(Make.Failures, "");
  struct Case {
    int Line;
    std::string Certificate;
    Verdict Result;
  };
  const Case Cases[] = {
      {__LINE__, "a", Verdict::Pass},
      {__LINE__, "leaf", Verdict::Pass},
      {__LINE__, "b", Verdict::Fail},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    std::vector<CheckLine> Lines = Verify(Path, Make.Certificate(Test.Certificate));
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].Result, Test.Result) << Lines[0].Reason;
  }
}

TEST_F(ImageSignatures, CapsulesWithoutKnownSignaturesGetNoVerdictOfTheirs) {
  stage_world::StageWorld World;
  std::string Other = World.PutCapsule("other.cap", Capsule(0x40, '\x11'));
  std::string Broken = World.PutCapsule("broken.cap", Capsule(0x40, '\x11', 0x41));
  TrustedCertificates Trusted;
  ASSERT_EQ(LoadCertificates(World.Os, World.PutCapsule("a.crt", ReadText(Make.Certificate("a"))), &Trusted), "");
  std::vector<CheckLine> Lines = VerifyImageSignatures(World.Os, ReadCapsuleLayout(World.Os, Other), Trusted);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].Result, Verdict::Warn);
  EXPECT_EQ(Lines[0].Reason, "not a firmware-management capsule: no signature in it is known to verify");
  EXPECT_TRUE(VerifyImageSignatures(World.Os, ReadCapsuleLayout(World.Os, Broken), Trusted).empty());
}

TEST_F(ImageSignatures, CertificateFilesThatHoldNoCertificateAreRefused) {
  stage_world::StageWorld World;
  struct Case {
    int Line;
    std::string Path;
    std::string Failure;
  };
  const Case Cases[] = {
      {__LINE__, "/none.crt", "opening certificate /none.crt: No such file or directory"},
      {__LINE__, World.Put("/key.pem", ReadText(Make.Key("a"))),
       "certificate /key.pem holds no X.509 certificate, in PEM or DER form"},
      {__LINE__, World.Put("/empty.crt", ""), "certificate /empty.crt holds no X.509 certificate, in PEM or DER form"},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    TrustedCertificates Trusted;
    EXPECT_EQ(LoadCertificates(World.Os, Test.Path, &Trusted), Test.Failure);
  }
}

// The image is streamed to OpenSSL: a 32 MiB one is read in the same small
// pieces as any other.
TEST_F(ImageSignatures, LargeImagesAreVerifiedInSmallPieces) {
  std::string Path = Make.MakeCapsule("large.cap", std::string(32u << 20, '\x77'), "a", 9);
  ASSERT_EQ(Make.Failures, "");
  MeasuredSystem Measured;
  TrustedCertificates Trusted;
  ASSERT_EQ(LoadCertificates(Measured, Make.Certificate("a"), &Trusted), "");
  Measured.Largest = 0;
  std::vector<CheckLine> Lines = VerifyImageSignatures(Measured, ReadCapsuleLayout(Measured, Path), Trusted);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].Result, Verdict::Pass) << Lines[0].Reason;
  EXPECT_LE(Measured.Largest, 1u << 16);
}

}  // namespace

// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/image_signatures.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>

#include "tools/capsule_stage/file_io.h"
#include "tools/capsule_stage/sequential_file.h"

namespace {

// A bundle of certificates, far past what one holds.
constexpr size_t CertificateFileLimit = 1 << 20;

// Takes the OpenSSL free function as a template argument, so a handle needs no stored function
// pointer and cannot be paired with the wrong function. Release must return void, which is why BIO
// uses BIO_free_all.
template <typename Type, void (*Release)(Type *)>
struct Releaser {
  void operator()(Type *Object) const { Release(Object); }
};
using BioHandle = std::unique_ptr<BIO, Releaser<BIO, BIO_free_all>>;
using CertificateHandle = std::unique_ptr<X509, Releaser<X509, X509_free>>;
using SignatureHandle = std::unique_ptr<PKCS7, Releaser<PKCS7, PKCS7_free>>;

// The most that one call of ReadSignedBytes reads from the file, however much room OpenSSL offers.
constexpr size_t StreamChunk = 1 << 16;

// "CN=..., O=...".
std::string SubjectText(X509 *Certificate) {
  BioHandle Text(BIO_new(BIO_s_mem()));
  // Leaving out ASN1_STRFLGS_ESC_MSB prints characters beyond ASCII as they are and not as
  // backslash escapes.
  if (Text == nullptr || X509_NAME_print_ex(Text.get(), X509_get_subject_name(Certificate), 0,
                                            XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) {
    return "(a subject that cannot be printed)";
  }
  char *Bytes = nullptr;
  long Size = BIO_get_mem_data(Text.get(), &Bytes);
  // Bytes points into the BIO's own memory, so the text must be copied before Text frees it.
  return std::string(Bytes, static_cast<size_t>(Size));
}

// Tries PEM first, which may hold several certificates, and takes the bytes as a single DER
// certificate when no PEM one was found. An empty result means that neither form could be read.
std::vector<CertificateHandle> ParseCertificates(const std::vector<UINT8> &Bytes) {
  std::vector<CertificateHandle> Found;
  // The BIO reads from Bytes without copying, so Bytes must outlive it. The cast to int holds
  // because CertificateFileLimit caps the file at 1048576 bytes.
  BioHandle Source(BIO_new_mem_buf(Bytes.data(), static_cast<int>(Bytes.size())));
  while (Source != nullptr) {
    CertificateHandle Certificate(PEM_read_bio_X509(Source.get(), nullptr, nullptr, nullptr));
    if (Certificate == nullptr) break;
    Found.push_back(std::move(Certificate));
  }
  if (Found.empty()) {
    // d2i_X509 moves the pointer it is given, hence a variable of its own.
    const unsigned char *At = Bytes.data();
    CertificateHandle Certificate(d2i_X509(nullptr, &At, static_cast<long>(Bytes.size())));
    if (Certificate != nullptr) Found.push_back(std::move(Certificate));
  }
  ERR_clear_error();  // the read that ends a PEM file fails by design
  return Found;
}

// The image data after the authentication, read from the file in pieces,
// then the monotonic count: what the signer signed.
struct SignedBytes {
  SequentialFile *File;
  UINT64 Remaining;
  UINT8 Count[sizeof(UINT64)];
  size_t CountSent;
  std::string Failure;  // of the file's reading
};

// The read callback of the BIO that VerifyImage hands to PKCS7_verify: 1 with *Done set while
// there is data, 0 at the end. With 70000 bytes remaining and ample room, the calls give 65536
// bytes, then 4464, then the 8 of the count, then the end.
int ReadSignedBytes(BIO *Bio, char *Buffer, size_t Room, size_t *Done) {
  SignedBytes *Source = static_cast<SignedBytes *>(BIO_get_data(Bio));
  *Done = 0;
  if (Source->Remaining > 0) {
    size_t Piece = static_cast<size_t>(std::min<UINT64>({Room, Source->Remaining, StreamChunk}));
    Source->Failure = Source->File->Read(reinterpret_cast<UINT8 *>(Buffer), Piece);
    // OpenSSL sees this as the end of the data, so the reason is kept in Source->Failure, which
    // VerifyImage must check before it trusts the result.
    if (!Source->Failure.empty()) return 0;
    Source->Remaining -= Piece;
    *Done = Piece;
    return 1;
  }
  // Reached once the image data is used up. CountSent lets the count go out in parts when Room is
  // small, and makes Piece zero when all of it has been sent.
  size_t Piece = std::min(Room, sizeof(Source->Count) - Source->CountSent);
  memcpy(Buffer, Source->Count + Source->CountSent, Piece);
  Source->CountSent += Piece;
  *Done = Piece;
  return Piece != 0 ? 1 : 0;
}

// The source buffers nothing for writing, so a flush succeeds at once; other commands get 0, for
// not supported.
long ControlSignedBytes(BIO *, int Command, long, void *) { return Command == BIO_CTRL_FLUSH ? 1 : 0; }

int StartSignedBytes(BIO *Bio) {
  // OpenSSL refuses to read from a BIO that is not marked as initialised.
  BIO_set_init(Bio, 1);
  return 1;
}

const BIO_METHOD *SignedBytesMethod() {
  // Built on the first call and kept for the life of the process, since the BIOs made from it
  // refer to it.
  static BIO_METHOD *Method = [] {
    BIO_METHOD *Made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "signed image bytes");
    if (Made != nullptr) {
      BIO_meth_set_read_ex(Made, ReadSignedBytes);
      BIO_meth_set_ctrl(Made, ControlSignedBytes);
      BIO_meth_set_create(Made, StartSignedBytes);
    }
    return Made;
  }();
  return Method;
}

// DER length octets.
std::vector<UINT8> DerLength(size_t Length) {
  std::vector<UINT8> Octets;
  // Takes the lowest byte first and inserts it in front, so the octets end up with the highest
  // byte first.
  for (size_t Rest = Length; Rest > 0; Rest >>= 8) Octets.insert(Octets.begin(), static_cast<UINT8>(Rest));
  // Lengths below 0x80 are a single octet, zero included. Longer ones start with 0x80 plus the
  // number of octets that follow: 300 is 0x012C and becomes 82 01 2C.
  if (Length < 0x80) return {static_cast<UINT8>(Length)};
  Octets.insert(Octets.begin(), static_cast<UINT8>(0x80 | Octets.size()));
  return Octets;
}

// Tag, length, contents. Calls can be nested, as in ParseSignature, because the length is worked
// out from contents that are already complete.
std::vector<UINT8> DerElement(UINT8 Tag, const std::vector<UINT8> &Contents) {
  std::vector<UINT8> Element = {Tag};
  std::vector<UINT8> Length = DerLength(Contents.size());
  Element.insert(Element.end(), Length.begin(), Length.end());
  Element.insert(Element.end(), Contents.begin(), Contents.end());
  return Element;
}

// The signature as a PKCS#7 ContentInfo. Some signers give the SignedData
// without it, and firmware takes both forms.
SignatureHandle ParseSignature(const std::vector<UINT8> &Der) {
  const unsigned char *At = Der.data();
  SignatureHandle Signature(d2i_PKCS7(nullptr, &At, static_cast<long>(Der.size())));
  // The bytes already had the outer structure, so no wrapping is needed.
  if (Signature != nullptr) return Signature;
  constexpr UINT8 SignedDataType[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
  std::vector<UINT8> Contents(std::begin(SignedDataType), std::end(SignedDataType));
  // Builds the missing structure from the inside out: Der in an element of its own, the type bytes
  // ahead of it, and an element around both. The result is parsed again, and stays null when Der
  // is no signature in this form either.
  std::vector<UINT8> Explicit = DerElement(0xA0, Der);
  Contents.insert(Contents.end(), Explicit.begin(), Explicit.end());
  std::vector<UINT8> Wrapped = DerElement(0x30, Contents);
  At = Wrapped.data();
  Signature.reset(d2i_PKCS7(nullptr, &At, static_cast<long>(Wrapped.size())));
  // The failed first parse left its errors in OpenSSL's queue.
  ERR_clear_error();
  return Signature;
}

// The signers' subjects, "A; B", as the signature names them.
std::string SignerSubjects(PKCS7 *Signature) {
  STACK_OF(X509) *Signers = PKCS7_get0_signers(Signature, nullptr, 0);
  std::string Subjects;
  for (int Index = 0; Signers != nullptr && Index < sk_X509_num(Signers); ++Index) {
    Subjects += (Index == 0 ? "" : "; ") + SubjectText(sk_X509_value(Signers, Index));
  }
  // Frees the stack alone: the certificates in it still belong to Signature. Signers may be null
  // here, which sk_X509_free accepts.
  sk_X509_free(Signers);
  ERR_clear_error();
  return Subjects.empty() ? "(a signer it carries no certificate of)" : Subjects;
}

// Why PKCS7_verify refused, from OpenSSL's queue of errors, which it empties.
std::string VerifyFailure(PKCS7 *Signature, const TrustedCertificates &Trusted) {
  std::string Reason;
  const char *Data = nullptr;
  int Flags = 0;
  // Errors come out oldest first, and the first one from the PKCS#7 code decides. A digest failure
  // is followed by a general signature failure, so the older entry is the more exact one.
  for (unsigned long Error;
       Reason.empty() && (Error = ERR_get_error_all(nullptr, nullptr, nullptr, &Data, &Flags)) != 0;) {
    if (ERR_GET_LIB(Error) != ERR_LIB_PKCS7) continue;
    // Copied at once, because Data belongs to the error queue and SignerSubjects clears that
    // queue.
    std::string Detail = (Flags & ERR_TXT_STRING) != 0 && Data != nullptr ? Data : "";
    const std::string Lead = "Verify error: ";
    if (Detail.rfind(Lead, 0) == 0) Detail.erase(0, Lead.size());
    switch (ERR_GET_REASON(Error)) {
      case PKCS7_R_DIGEST_FAILURE:
        Reason = "the image is not what was signed: a byte of it, or its monotonic count, differs";
        break;
      case PKCS7_R_SIGNATURE_FAILURE:
        Reason = "the signature does not verify with its signer's key";
        break;
      case PKCS7_R_CERTIFICATE_VERIFY_ERROR:
        Reason = "its signer " + SignerSubjects(Signature) + " does not chain to a certificate of " + Trusted.Path +
                 (Detail.empty() ? "" : " (" + Detail + ")");
        break;
      case PKCS7_R_SIGNER_CERTIFICATE_NOT_FOUND:
      case PKCS7_R_NO_SIGNERS:
        Reason = "the signature carries no certificate of its signer";
        break;
      default:
        Reason = std::string("OpenSSL refuses the signature: ") + ERR_reason_error_string(Error);
    }
  }
  ERR_clear_error();
  return Reason.empty() ? "OpenSSL refuses the signature" : Reason;
}

// Checks one image's signature; the file is at or before its signature.
CheckLine VerifyImage(SequentialFile &File, const CapsuleLayout &Layout, const FmpImage &Image,
                      const TrustedCertificates &Trusted) {
  // Starts as failed; the one pass is set after PKCS7_verify has returned 1 and no read has
  // failed.
  CheckLine Line{ImageSubject(Layout, Image) + " signature", Verdict::Fail, ""};
  if (!Image.Authenticated) {
    Line.Reason = "the image carries no authentication, so there is no signature to verify";
    return Line;
  }
  // Checked before the buffer is allocated, since SignatureSize comes from the capsule.
  if (Image.SignatureSize > MaximumSignatureSize) {
    Line.Reason = "its signature of " + std::to_string(Image.SignatureSize) + " bytes is larger than the " +
                  std::to_string(MaximumSignatureSize) + " this tool reads";
    return Line;
  }
  std::vector<UINT8> Der(Image.SignatureSize);
  std::string Failure = File.SkipTo(Image.SignatureOffset);
  if (Failure.empty()) Failure = File.Read(Der.data(), Der.size());
  if (!Failure.empty()) {
    Line.Reason = Failure;
    return Line;
  }
  SignatureHandle Signature = ParseSignature(Der);
  if (Signature == nullptr) {
    Line.Reason = "its signature of " + std::to_string(Der.size()) +
                  " bytes is not DER PKCS#7 signed data: it is cut short or damaged";
    return Line;
  }
  // The type must be tested first, because being detached has a meaning just for signed data. A
  // signature that carries its own content is refused: what has to be verified is the image in the
  // file.
  if (!PKCS7_type_is_signed(Signature.get()) || !PKCS7_get_detached(Signature.get())) {
    Line.Reason = "its PKCS#7 is not a detached signature over the image";
    return Line;
  }
  SignedBytes Source{&File, Image.SignedSize, {}, 0, ""};
  for (size_t Index = 0; Index < sizeof(Source.Count); ++Index) {
    // Lowest byte first, whatever the host's byte order: a count of 258 is sent as 02 01 and six
    // zero bytes.
    Source.Count[Index] = static_cast<UINT8>(Image.MonotonicCount >> (8 * Index));
  }
  BioHandle Content(BIO_new(SignedBytesMethod()));
  if (Content == nullptr) {
    Line.Reason = "OpenSSL cannot stream the image";
    return Line;
  }
  // The BIO keeps a bare pointer. Source is declared before Content, so it is destroyed after it.
  BIO_set_data(Content.get(), &Source);
  // Leaves VerifyFailure with nothing but the errors of the verification that follows.
  ERR_clear_error();
  // The signature ends where the signed bytes begin.
  int Verified = PKCS7_verify(Signature.get(), nullptr, Trusted.Store.get(), Content.get(), nullptr, PKCS7_BINARY);
  // Tested before Verified: a failed read ends the data early, and the digest mismatch that
  // follows would be blamed on the image.
  if (!Source.Failure.empty()) {
    ERR_clear_error();
    Line.Reason = Source.Failure;
  } else if (Verified != 1) {
    Line.Reason = VerifyFailure(Signature.get(), Trusted);
  } else {
    Line.Result = Verdict::Pass;
    Line.Reason = "verified: signed by " + SignerSubjects(Signature.get()) + ", trusted through " + Trusted.Path +
                  ", over " + std::to_string(Image.SignedSize) + " bytes and monotonic count " +
                  std::to_string(Image.MonotonicCount);
  }
  return Line;
}

}  // namespace

std::string LoadCertificates(SystemCalls &Os, const std::string &Path, TrustedCertificates *Trusted) {
  std::vector<UINT8> Bytes;
  // AT_FDCWD resolves a relative Path from the working directory. Links are followed here, unlike
  // for names that must stay inside a folder.
  std::string Failure = ReadRegularFile(Os, AT_FDCWD, Path, "certificate " + Path, true, CertificateFileLimit, &Bytes);
  if (!Failure.empty()) return Failure;
  std::vector<CertificateHandle> Certificates = ParseCertificates(Bytes);
  if (Certificates.empty()) return "certificate " + Path + " holds no X.509 certificate, in PEM or DER form";
  // Trusted is changed from here on, so a file that cannot be read or holds no certificate leaves
  // the earlier contents in place.
  Trusted->Path = Path;
  Trusted->Subjects.clear();
  Trusted->Store.reset(X509_STORE_new());
  if (Trusted->Store == nullptr) return "OpenSSL cannot make a certificate store";
  for (const CertificateHandle &Certificate : Certificates) {
    // The store takes its own reference, so the handles may free theirs when this function ends.
    X509_STORE_add_cert(Trusted->Store.get(), Certificate.get());
    Trusted->Subjects.push_back(SubjectText(Certificate.get()));
  }
  // A partial chain lets any certificate in the file end the chain, also one that is not
  // self-signed, such as the signer's own. Validity dates are not checked.
  X509_STORE_set_flags(Trusted->Store.get(), X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_NO_CHECK_TIME);
  // PKCS7_verify would otherwise ask for a certificate fit for S/MIME signing and refuse signers
  // made for other uses.
  X509_STORE_set_purpose(Trusted->Store.get(), X509_PURPOSE_ANY);
  return "";
}

std::vector<CheckLine> VerifyImageSignatures(SystemCalls &Os, const CapsuleLayout &Layout,
                                             const TrustedCertificates &Trusted) {
  // Offsets and sizes can be relied on just in a sound layout; for another one the failed line is
  // already in Layout.Lines.
  if (!LayoutIsSound(Layout)) return {};
  if (!Layout.FirmwareManagement) {
    return {{CapsuleSubject(Layout) + " signature", Verdict::Warn,
             "not a firmware-management capsule: no signature in it is known to verify"}};
  }
  std::vector<CheckLine> Lines;
  SequentialFile File(Os);
  std::string Failure = File.Open(Layout.Path, "capsule " + Layout.Path);
  // One open file serves all the images. They are in file order, and a signature is followed
  // directly by its signed bytes, so the reading goes forward throughout. If the file did not
  // open, each image gets a failed line with that reason.
  for (const FmpImage &Image : Layout.Images) {
    if (!Failure.empty()) {
      Lines.push_back({ImageSubject(Layout, Image) + " signature", Verdict::Fail, Failure});
    } else {
      Lines.push_back(VerifyImage(File, Layout, Image, Trusted));
    }
  }
  return Lines;
}

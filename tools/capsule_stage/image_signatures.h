// SPDX-License-Identifier: BSD-2-Clause
// The signatures of a firmware-management capsule's images, verified with
// OpenSSL as the firmware verifies them: the PKCS#7 signature in each image's
// authentication must sign the image data after it followed by its
// monotonic count (a little-endian UINT64), and its signer must chain to a
// certificate given with --certificate. As in firmware, which has neither a
// trusted clock nor a purpose policy, any given certificate is an anchor and
// neither validity dates nor key purposes are checked. The image data is
// streamed from the file, so memory stays small whatever the capsule's size.
//
// Use: LoadCertificates once for --certificate, then VerifyImageSignatures
// for each capsule whose layout (fmp_capsule.h) is sound; each line is one
// of `check`'s.
#pragma once

#include <openssl/x509_vfy.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/capsule_stage/check_line.h"
#include "tools/capsule_stage/fmp_capsule.h"

struct CertificateStoreRelease {
  void operator()(X509_STORE *Store) const { X509_STORE_free(Store); }
};

struct TrustedCertificates {
  std::string Path;
  std::vector<std::string> Subjects;  // each certificate's subject, "CN=..., O=..."
  std::unique_ptr<X509_STORE, CertificateStoreRelease> Store;
};

// Reads Path: every certificate of a PEM file, or the one of a DER file.
// Empty, or why nothing can be trusted from it.
std::string LoadCertificates(SystemCalls &Os, const std::string &Path, TrustedCertificates *Trusted);

// One line per payload image of a sound layout: pass when its signature
// verifies, fail with the reason when it does not or when it carries none.
// A capsule that is not a firmware-management capsule gets one warning (no
// signature in it is known); an unsound layout gets nothing, its own lines
// having failed already.
std::vector<CheckLine> VerifyImageSignatures(SystemCalls &Os, const CapsuleLayout &Layout,
                                             const TrustedCertificates &Trusted);

// The largest signature read: a real one is a few KiB.
constexpr UINT32 MaximumSignatureSize = 1 << 20;

// SPDX-License-Identifier: BSD-2-Clause
// A capsule file's layout, checked as the firmware will read it, before
// anything is staged and without holding the file: the capsule header, and
// for a firmware-management capsule its header, the offsets of its embedded
// drivers and payload items, every item's image header and every image's
// authentication, each declared size against the bytes there are.
//
// Use: ReadCapsuleLayout gives `check` its lines (the capsule's, then one per
// payload item; the first fault ends them with a failed line) and --json the
// fields; VerifyImageSignatures (image_signatures.h) verifies the images it
// found, and CheckTargets (resource_table.h) looks up their targets.
#pragma once

#include <string>
#include <vector>

#include "platform/uefi_types.h"
#include "tools/capsule_stage/check_line.h"
#include "tools/capsule_stage/system_calls.h"

struct FmpImage {
  unsigned Item;         // 1 for the first payload item
  UINT64 Offset;         // of its image header in the file
  UINT32 HeaderVersion;  // 1 to 3
  EFI_GUID ImageTypeId;
  UINT8 ImageIndex;
  UINT64 HardwareInstance;  // 0 before version 2
  UINT64 CapsuleSupport;    // 0 before version 3
  UINT32 ImageSize;
  UINT32 VendorCodeSize;
  // The image begins with EFI_FIRMWARE_IMAGE_AUTHENTICATION; the fields
  // after this one are zero when it does not.
  bool Authenticated;
  UINT64 MonotonicCount;
  UINT32 CertificateLength;  // WIN_CERTIFICATE dwLength
  UINT64 SignatureOffset;    // of CertData in the file
  UINT32 SignatureSize;
  UINT64 SignedOffset;  // of the image data after the authentication
  UINT32 SignedSize;
};

struct CapsuleLayout {
  std::string Path;
  UINT64 FileSize;
  EFI_CAPSULE_HEADER Header;  // zero when the file holds none
  bool FirmwareManagement;    // its capsule GUID is the firmware-management one
  UINT16 EmbeddedDriverCount;
  UINT16 PayloadItemCount;
  std::vector<FmpImage> Images;  // the payload items read before any fault
  std::vector<CheckLine> Lines;
};

// Every failure, of the reading too, is a failed line: the layout is sound
// when no line fails.
CapsuleLayout ReadCapsuleLayout(SystemCalls &Os, const std::string &Path);

inline bool LayoutIsSound(const CapsuleLayout &Layout) { return !Layout.Lines.empty() && !AnyFails(Layout.Lines); }

// "capsule PATH" and "capsule PATH image N": the subjects of the lines about
// a capsule and about one of its payload items.
std::string CapsuleSubject(const CapsuleLayout &Layout);
std::string ImageSubject(const CapsuleLayout &Layout, const FmpImage &Image);

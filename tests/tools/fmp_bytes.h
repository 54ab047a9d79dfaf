// SPDX-License-Identifier: BSD-2-Clause
// Firmware-management capsules as bytes, laid out field by field, for the
// tests of capsule-stage's pre-flight units; and the signing tools a vendor
// uses, run at test time: openssl for keys and certificates, U-Boot's
// mkeficapsule for capsules. No key is ever committed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/tools/capsule_bytes.h"
#include "tests/tools/tool_runner.h"

namespace fmp_bytes {

inline const std::string FmpGuid("\xED\xD5\xCB\x6D\x2D\xE8\x44\x4C\xBD\xA1\x71\x94\x19\x9A\xD9\x2A", 16);
inline const std::string Pkcs7Guid("\x9D\xD2\xAF\x4A\xDF\x68\xEE\x49\x8A\xA9\x34\x7D\x37\x56\x65\xA7", 16);
// The image type of the capsules mkeficapsule makes here, and its bytes.
inline const std::string ImageType = "3673b45d-6a7c-46f3-9e60-adabb03f7937";
inline const std::string ImageTypeBytes("\x5D\xB4\x73\x36\x7C\x6A\xF3\x46\x9E\x60\xAD\xAB\xB0\x3F\x79\x37", 16);

inline std::string Uint16Bytes(uint16_t Value) { return {static_cast<char>(Value), static_cast<char>(Value >> 8)}; }
inline std::string Uint64Bytes(uint64_t Value) {
  return Uint32Bytes(static_cast<uint32_t>(Value)) + Uint32Bytes(static_cast<uint32_t>(Value >> 32));
}

// Offsets in a capsule of one payload item and no driver.
constexpr size_t FmpVersionAt = 28, PayloadCountAt = 34, FirstOffsetAt = 36;
constexpr size_t ItemAt = 44;                                                                // its image header
constexpr size_t ImageSizeAt = ItemAt + 24, SupportAt = ItemAt + 40, ImageAt = ItemAt + 48;  // version 3
constexpr size_t DwLengthAt = ImageAt + 8, CertTypeAt = ImageAt + 16, CertDataAt = ImageAt + 32;

struct Item {
  uint32_t Version = 3;
  std::string Type = ImageTypeBytes;
  uint8_t Index = 1;
  uint64_t Instance = 0;
  uint64_t Support = 0;
  std::string Image;
  std::string VendorCode;
};

inline std::string ItemBytes(const Item &Part) {
  std::string Bytes = Uint32Bytes(Part.Version) + Part.Type + static_cast<char>(Part.Index) + std::string(3, '\0') +
                      Uint32Bytes(static_cast<uint32_t>(Part.Image.size())) +
                      Uint32Bytes(static_cast<uint32_t>(Part.VendorCode.size()));
  if (Part.Version >= 2) Bytes += Uint64Bytes(Part.Instance);
  if (Part.Version >= 3) Bytes += Uint64Bytes(Part.Support);
  return Bytes + Part.Image + Part.VendorCode;
}

// An image that begins with its authentication: the monotonic count, a
// WIN_CERTIFICATE_UEFI_GUID holding Signature, then the image data.
inline std::string SignedImage(uint64_t Count, const std::string &Signature, const std::string &Data) {
  return Uint64Bytes(Count) + Uint32Bytes(static_cast<uint32_t>(24 + Signature.size())) + Uint16Bytes(0x0200) +
         Uint16Bytes(0x0EF1) + Pkcs7Guid + Signature + Data;
}

// A capsule of the firmware-management GUID: its header, the
// firmware-management header, the offsets, then the drivers and items.
inline std::string FmpCapsule(const std::vector<std::string> &Items, const std::vector<std::string> &Drivers = {}) {
  std::vector<std::string> Parts = Drivers;
  Parts.insert(Parts.end(), Items.begin(), Items.end());
  std::string Body = Uint32Bytes(1) + Uint16Bytes(static_cast<uint16_t>(Drivers.size())) +
                     Uint16Bytes(static_cast<uint16_t>(Items.size()));
  uint64_t Offset = 8 + 8 * Parts.size();
  for (const std::string &Part : Parts) {
    Body += Uint64Bytes(Offset);
    Offset += Part.size();
  }
  for (const std::string &Part : Parts) Body += Part;
  return FmpGuid + Uint32Bytes(28) + Uint32Bytes(0x10000) + Uint32Bytes(static_cast<uint32_t>(28 + Body.size())) + Body;
}

inline std::string Patched(std::string Bytes, size_t Offset, const std::string &With) {
  return Bytes.replace(Offset, With.size(), With);
}

// The signing side of the tests, in a scratch folder: two keys with their
// self-signed certificates ("a" and "b", each in PEM and DER), made by
// openssl, and capsules made by mkeficapsule.
class Producers {
 public:
  Producers() {
    for (const char *Name : {"a", "b"}) {
      Run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", Key(Name), "-out", Certificate(Name),
                      "-subj", std::string("/CN=capsule signer ") + Name, "-days", "3650"});
      Run("openssl", {"x509", "-in", Certificate(Name), "-outform", "DER", "-out", Certificate(Name, true)});
    }
  }

  // A key Name with a certificate that Issuer's key signs.
  void MakeIssued(const std::string &Name, const std::string &Issuer) {
    Run("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", Key(Name), "-out", Scratch.File(Name + ".csr"),
                    "-subj", "/CN=capsule signer " + Name});
    Run("openssl", {"x509", "-req", "-in", Scratch.File(Name + ".csr"), "-CA", Certificate(Issuer), "-CAkey",
                    Key(Issuer), "-set_serial", "2", "-days", "3650", "-out", Certificate(Name)});
  }

  std::string Key(const std::string &Name) const { return Scratch.File(Name + ".key"); }
  std::string Certificate(const std::string &Name, bool Der = false) const {
    return Scratch.File(Name + (Der ? ".der" : ".crt"));
  }
  std::string Path(const std::string &Name) const { return Scratch.File(Name); }

  // A capsule of Image for image index 1 and ImageType, signed with Signer's
  // key and monotonic count Count unless Signer is empty; its path.
  std::string MakeCapsule(const std::string &Name, const std::string &Image, const std::string &Signer = "",
                          uint64_t Count = 0, const std::vector<std::string> &More = {}) {
    std::string ImageFile = Scratch.Write(Name + ".bin", Image);
    std::vector<std::string> Arguments = {"--guid", ImageType, "--index", "1"};
    if (!Signer.empty()) {
      Arguments.insert(Arguments.end(), {"--private-key", Key(Signer), "--certificate", Certificate(Signer),
                                         "--monotonic-count", std::to_string(Count)});
    }
    Arguments.insert(Arguments.end(), More.begin(), More.end());
    Arguments.insert(Arguments.end(), {ImageFile, Scratch.File(Name)});
    Run("mkeficapsule", Arguments);
    return Scratch.File(Name);
  }

  ScratchFolder Scratch;
  std::string Failures;  // what a producer printed when it failed

 private:
  void Run(const std::string &Tool, const std::vector<std::string> &Arguments) {
    ToolRun Result = RunTool(Tool, Arguments);
    if (Result.ExitStatus != 0) Failures += Tool + ": " + Result.Errors;
  }
};

}  // namespace fmp_bytes

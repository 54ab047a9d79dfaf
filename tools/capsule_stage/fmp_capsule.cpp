// SPDX-License-Identifier: BSD-2-Clause
#include "tools/capsule_stage/fmp_capsule.h"

#include <cstring>

#include "platform/uefi_services.h"
#include "tools/capsule_stage/sequential_file.h"
#include "tools/capsule_stage/update_formats.h"
#include "tools/common/host_text.h"

namespace {

// Checks a capsule file from front to back and records the result in a CapsuleLayout, with a pass
// or fail line for the capsule and for the payload items reached. Control runs from
// ReadCapsuleLayout through the capsule header to the offset list, then item by item to the image
// header and the authentication. One SequentialFile carries its position from step to step, so the
// steps must keep their order. The helpers return a fault in words, empty when there is none, and
// the first fault ends the reading.
constexpr UINT32 NewestImageHeaderVersion = sizeof(ImageHeaderSizes) / sizeof(ImageHeaderSizes[0]);

// Adds an "s" for any number but 1: "1 byte", "0 bytes", "3 payload items". Unit must therefore be
// a noun with a regular plural.
std::string Count(UINT64 Number, const std::string &Unit) {
  return std::to_string(Number) + " " + Unit + (Number == 1 ? "" : "s");
}

// Fields is written once all its bytes have arrived, so a failed read leaves the caller's value as
// it was. The bytes are copied in unchanged, so Layout must be a plain struct whose members lie in
// memory exactly as in the file.
template <typename Layout>
std::string ReadInto(SequentialFile &File, Layout *Fields) {
  UINT8 Bytes[sizeof(Layout)];
  std::string Failure = File.Read(Bytes, sizeof(Bytes));
  if (Failure.empty()) memcpy(Fields, Bytes, sizeof(Bytes));
  return Failure;
}

// The faults of the capsule header, or "".
std::string ReadCapsuleHeader(SequentialFile &File, CapsuleLayout *Layout) {
  // Tested before reading, so that a short file is reported with its size and not as a failed
  // read.
  if (File.Size() < sizeof(EFI_CAPSULE_HEADER)) {
    return "it holds " + Count(File.Size(), "byte") + ", fewer than the " + std::to_string(sizeof(EFI_CAPSULE_HEADER)) +
           " of a capsule header";
  }
  std::string Failure = ReadInto(File, &Layout->Header);
  if (!Failure.empty()) return Failure;
  const EFI_CAPSULE_HEADER &Header = Layout->Header;
  // Both a file cut short and one with bytes after the capsule are refused. The later steps can
  // then take CapsuleImageSize as the end of the file.
  if (Header.CapsuleImageSize != File.Size()) {
    return "it holds " + Count(File.Size(), "byte") + ", but its CapsuleImageSize is " +
           std::to_string(Header.CapsuleImageSize);
  }
  // HeaderSize may exceed the struct, and may equal the whole size, which leaves an empty body.
  // The upper bound keeps CapsuleImageSize - HeaderSize from wrapping in ReadOffsets.
  if (Header.HeaderSize < sizeof(EFI_CAPSULE_HEADER) || Header.HeaderSize > Header.CapsuleImageSize) {
    return "its HeaderSize " + std::to_string(Header.HeaderSize) + " lies outside its " +
           std::to_string(sizeof(EFI_CAPSULE_HEADER)) + " to " + std::to_string(Header.CapsuleImageSize) + " bytes";
  }
  // Decides in ReadCapsuleLayout whether anything after this header is read; another GUID is not a
  // fault.
  Layout->FirmwareManagement = SameGuid(Header.CapsuleGuid, EfiFirmwareManagementCapsuleIdGuid);
  return "";
}

// Position counts through the whole offset list, drivers first. With two drivers, position 0 is
// "embedded driver 1" and position 2 is "payload item 1".
std::string ItemName(const CapsuleLayout &Layout, size_t Position) {
  return Position < Layout.EmbeddedDriverCount
             ? "embedded driver " + std::to_string(Position + 1)
             : "payload item " + std::to_string(Position - Layout.EmbeddedDriverCount + 1);
}

// The firmware-management header and the offset list, each offset checked to
// lie after the headers, after the one before it and within the capsule; the
// faults, or "".
std::string ReadOffsets(SequentialFile &File, CapsuleLayout *Layout, std::vector<UINT64> *Offsets) {
  // The offsets in the list count from the end of the capsule header, so Body, not the file's
  // size, is their limit.
  UINT64 Body = Layout->Header.CapsuleImageSize - Layout->Header.HeaderSize;
  if (Body < sizeof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_HEADER)) {
    return "its firmware-management header needs " + std::to_string(sizeof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_HEADER)) +
           " bytes after the capsule header, there are " + std::to_string(Body);
  }
  // Passes over whatever a HeaderSize larger than the struct adds; the last read stopped at
  // sizeof(EFI_CAPSULE_HEADER).
  std::string Failure = File.SkipTo(Layout->Header.HeaderSize);
  EFI_FIRMWARE_MANAGEMENT_CAPSULE_HEADER Header{};
  if (Failure.empty()) Failure = ReadInto(File, &Header);
  if (!Failure.empty()) return Failure;
  // Stored before the checks below, so that the layout holds the counts even when one of them
  // fails. ItemName needs the driver count too.
  Layout->EmbeddedDriverCount = Header.EmbeddedDriverCount;
  Layout->PayloadItemCount = Header.PayloadItemCount;
  if (Header.Version != FirmwareManagementCapsuleVersion) {
    return "its firmware-management header has version " + std::to_string(Header.Version) + ", not " +
           std::to_string(FirmwareManagementCapsuleVersion);
  }
  if (Header.PayloadItemCount == 0) return "it holds no payload item: the firmware would update nothing";
  // Both counts are 16 bits wide, so Entries is at most 131070 and the product below cannot
  // overflow. One driver and two payload items make three entries of 8 bytes after the 8-byte
  // header: HeadersEnd is 32.
  size_t Entries = size_t{Header.EmbeddedDriverCount} + Header.PayloadItemCount;
  UINT64 HeadersEnd = sizeof(Header) + Entries * sizeof(UINT64);
  // Tested before the list is allocated, so counts that the capsule has no room for cost no
  // memory.
  if (HeadersEnd > Body) {
    return "its offset list of " + Count(Entries, "item") + " reaches past the capsule's end";
  }
  std::vector<UINT8> List(Entries * sizeof(UINT64));
  Failure = File.Read(List.data(), List.size());
  if (!Failure.empty()) return Failure;
  for (size_t Position = 0; Position < Entries; ++Position) {
    UINT64 Offset = ReadLittleEndian(List.data() + Position * sizeof(UINT64), sizeof(UINT64));
    std::string Item = ItemName(*Layout, Position) + " at offset " + HexNumber(Offset, 1);
    if (Offset < HeadersEnd) return Item + " lies within the headers, which end at " + HexNumber(HeadersEnd, 1);
    // Offsets must rise strictly, because an item ends where the next one starts: equal or falling
    // offsets would give ReadPayloadItem an empty or wrapped span. Rising offsets also let the
    // items be read in one forward pass.
    if (!Offsets->empty() && Offset <= Offsets->back()) return Item + " does not follow the item before it";
    // An offset equal to Body is refused as well, since the item there would have no bytes.
    if (Offset >= Body) return Item + " lies past the capsule's end at " + HexNumber(Body, 1);
    Offsets->push_back(Offset);
  }
  return "";
}

// The signed size covers the image data alone; the monotonic count, which is signed with it, is
// shown by its value.
std::string Describe(const FmpImage &Image) {
  std::string Text = "image type " + GuidText(Image.ImageTypeId) + ", index " + std::to_string(Image.ImageIndex) +
                     ", hardware instance " + std::to_string(Image.HardwareInstance) + ", image " +
                     Count(Image.ImageSize, "byte") + ", vendor code " + Count(Image.VendorCodeSize, "byte") +
                     ", header version " + std::to_string(Image.HeaderVersion);
  if (!Image.Authenticated) return Text + "; unsigned: the image carries no authentication";
  return Text + "; signed: monotonic count " + std::to_string(Image.MonotonicCount) + ", a PKCS#7 signature of " +
         Count(Image.SignatureSize, "byte") + " over " + Count(Image.SignedSize, "byte");
}

// The authentication at the start of the image, checked against the image's
// size; the faults, or "".
std::string ReadAuthentication(SequentialFile &File, FmpImage *Image) {
  // Headers before version 3 leave CapsuleSupport at zero, so Declared is false for them and the
  // certificate itself has to show whether the image is signed.
  bool Declared = (Image->CapsuleSupport & CAPSULE_SUPPORT_AUTHENTICATION) != 0;
  EFI_FIRMWARE_IMAGE_AUTHENTICATION Authentication{};
  // An image too small for the structure is not read here. The zeroed fields then make Present
  // false and, if authentication was not declared, the image counts as unsigned.
  if (Image->ImageSize >= sizeof(Authentication)) {
    std::string Failure = ReadInto(File, &Authentication);
    if (!Failure.empty()) return Failure;
  } else if (Declared) {
    return "it declares authentication, but its image of " + Count(Image->ImageSize, "byte") + " cannot hold the " +
           std::to_string(sizeof(Authentication)) + " of its header";
  }
  const WIN_CERTIFICATE &Certificate = Authentication.AuthInfo.Hdr;
  // Without the declaration, other values here just mean that the image starts with its own data,
  // which is no fault.
  bool Present = Certificate.wRevision == WIN_CERT_REVISION && Certificate.wCertificateType == WIN_CERT_TYPE_EFI_GUID;
  if (Declared && !Present) {
    return "it declares authentication, but its certificate has revision " + HexNumber(Certificate.wRevision, 4) +
           " and type " + HexNumber(Certificate.wCertificateType, 4) + ", not " + HexNumber(WIN_CERT_REVISION, 4) +
           " and " + HexNumber(WIN_CERT_TYPE_EFI_GUID, 4) + " (a GUID-typed certificate)";
  }
  if (!Present) return "";
  UINT64 Length = Certificate.dwLength;
  // dwLength covers the certificate's header as well as the signature, so a smaller value would
  // make SignatureSize wrap.
  if (Length < sizeof(WIN_CERTIFICATE_UEFI_GUID)) {
    return "its certificate length " + std::to_string(Length) + " is below the " +
           std::to_string(sizeof(WIN_CERTIFICATE_UEFI_GUID)) + " bytes of the certificate's own header";
  }
  // The monotonic count stands before the certificate and is not part of dwLength. The sum is made
  // in 64 bits, so a huge dwLength cannot wrap past this test, and SignedSize below cannot fall
  // under zero.
  if (sizeof(Authentication.MonotonicCount) + Length > Image->ImageSize) {
    return "its authentication (" + std::to_string(sizeof(Authentication.MonotonicCount)) + " + " +
           std::to_string(Length) + " bytes) reaches past its image of " + Count(Image->ImageSize, "byte");
  }
  if (!SameGuid(Authentication.AuthInfo.CertType, EfiCertTypePkcs7Guid)) {
    return "its certificate type " + GuidText(Authentication.AuthInfo.CertType) + " is not EFI_CERT_TYPE_PKCS7_GUID " +
           GuidText(EfiCertTypePkcs7Guid);
  }
  if (Length == sizeof(WIN_CERTIFICATE_UEFI_GUID)) return "its certificate holds no signature";
  // ReadInto has just consumed the structure, so the position is at the first byte of the
  // signature and the image began sizeof(Authentication) earlier.
  UINT64 ImageStart = File.Position() - sizeof(Authentication);
  // Set after the last check, so a faulty image keeps Authenticated false and its signature fields
  // zero.
  Image->Authenticated = true;
  Image->MonotonicCount = Authentication.MonotonicCount;
  Image->CertificateLength = Certificate.dwLength;
  Image->SignatureOffset = File.Position();
  Image->SignatureSize = static_cast<UINT32>(Length - sizeof(WIN_CERTIFICATE_UEFI_GUID));
  Image->SignedOffset = ImageStart + sizeof(Authentication.MonotonicCount) + Length;
  // An image of 1000 bytes with a dwLength of 200 leaves 1000 - 8 - 200 = 792 signed bytes, which
  // start 208 bytes into the image.
  Image->SignedSize = static_cast<UINT32>(Image->ImageSize - sizeof(Authentication.MonotonicCount) - Length);
  return "";
}

// One payload item, spanning Start to End in the file (up to the next item
// or the capsule's end): its header, its sizes and its authentication; the
// faults, or "".
std::string ReadPayloadItem(SequentialFile &File, UINT64 Start, UINT64 End, FmpImage *Image) {
  Image->Offset = Start;
  // End lies above Start, because ReadOffsets accepts just rising offsets below the end of the
  // body.
  UINT64 Span = End - Start;
  std::string Failure = File.SkipTo(Start);
  if (!Failure.empty()) return Failure;
  // The version, read first, tells how long the header is; the fields it
  // lacks read as zero.
  UINT8 Bytes[sizeof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER)] = {};
  constexpr size_t VersionSize = sizeof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER::Version);
  if (Span < VersionSize) return "its " + Count(Span, "byte") + " cannot hold an image header";
  Failure = File.Read(Bytes, VersionSize);
  if (!Failure.empty()) return Failure;
  UINT32 Version = static_cast<UINT32>(ReadLittleEndian(Bytes, VersionSize));
  Image->HeaderVersion = Version;
  // Zero must be refused before Version - 1 serves as an index; the upper limit is the number of
  // entries in ImageHeaderSizes.
  if (Version == 0 || Version > NewestImageHeaderVersion) {
    return "its image header has version " + std::to_string(Version) + ", not 1 to " +
           std::to_string(NewestImageHeaderVersion);
  }
  UINT32 HeaderSize = ImageHeaderSizes[Version - 1];
  if (Span < HeaderSize) {
    return "its " + Count(Span, "byte") + " cannot hold the " + std::to_string(HeaderSize) + " of a version " +
           std::to_string(Version) + " image header";
  }
  // Leaves the position right after the header, where the image begins. ReadAuthentication relies
  // on that and does not seek.
  Failure = File.Read(Bytes + VersionSize, HeaderSize - VersionSize);
  if (!Failure.empty()) return Failure;
  EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER Header;
  memcpy(&Header, Bytes, sizeof(Header));
  Image->ImageTypeId = Header.UpdateImageTypeId;
  Image->ImageIndex = Header.UpdateImageIndex;
  Image->HardwareInstance = Header.UpdateHardwareInstance;
  Image->CapsuleSupport = Header.ImageCapsuleSupport;
  Image->ImageSize = Header.UpdateImageSize;
  Image->VendorCodeSize = Header.UpdateVendorCodeSize;
  // Summed in 64 bits, since two large 32-bit sizes could wrap and match the span by accident. A
  // 40-byte header, 1000 bytes of image and 24 of vendor code need a span of exactly 1064.
  UINT64 Declared = UINT64{HeaderSize} + Header.UpdateImageSize + Header.UpdateVendorCodeSize;
  if (Declared != Span) {
    return "its header (" + std::to_string(HeaderSize) + "), image (" + std::to_string(Header.UpdateImageSize) +
           ") and vendor code (" + std::to_string(Header.UpdateVendorCodeSize) + ") make " + Count(Declared, "byte") +
           ", but the item spans " + std::to_string(Span);
  }
  if (Header.UpdateImageIndex == 0) return "its UpdateImageIndex is 0; the firmware numbers its images from 1";
  return ReadAuthentication(File, Image);
}

// The item counts appear just for a firmware-management capsule; for another kind they were not
// read.
std::string CapsuleSummary(const CapsuleLayout &Layout) {
  if (!Layout.FirmwareManagement) {
    return "capsule GUID " + GuidText(Layout.Header.CapsuleGuid) + ", " + Count(Layout.FileSize, "byte") +
           "; not a firmware-management capsule, so only its header is checked";
  }
  return "firmware-management capsule of " + Count(Layout.FileSize, "byte") + ": " +
         Count(Layout.EmbeddedDriverCount, "embedded driver") + ", " + Count(Layout.PayloadItemCount, "payload item");
}

// Reads what follows the capsule header into Layout, its lines included.
void ReadFirmwareManagement(SequentialFile &File, CapsuleLayout *Layout) {
  std::vector<UINT64> Offsets;
  std::string Fault = ReadOffsets(File, Layout, &Offsets);
  if (!Fault.empty()) {
    Layout->Lines.push_back({CapsuleSubject(*Layout), Verdict::Fail, Fault});
    return;
  }
  // This line passes on the headers and offsets alone. A bad item adds a failed line after it and
  // does not change it.
  Layout->Lines.push_back({CapsuleSubject(*Layout), Verdict::Pass, CapsuleSummary(*Layout)});
  UINT64 Base = Layout->Header.HeaderSize;
  UINT64 Body = Layout->Header.CapsuleImageSize - Base;
  // Starts after the drivers' entries: embedded drivers have their offsets checked, but their
  // contents are not read.
  for (size_t Position = Layout->EmbeddedDriverCount; Position < Offsets.size(); ++Position) {
    FmpImage Image{};
    Image.Item = static_cast<unsigned>(Position - Layout->EmbeddedDriverCount + 1);
    // The last item has no successor and ends with the body. With offsets 32 and 500 and a Body of
    // 900, the items span 32 to 500 and 500 to 900.
    UINT64 End = Position + 1 < Offsets.size() ? Offsets[Position + 1] : Body;
    Fault = ReadPayloadItem(File, Base + Offsets[Position], Base + End, &Image);
    std::string Subject = ImageSubject(*Layout, Image);
    if (!Fault.empty()) {
      Layout->Lines.push_back({Subject, Verdict::Fail, Fault});
      // Images keeps the items before the bad one, so a caller must ask LayoutIsSound before it
      // takes the list as complete.
      return;
    }
    Layout->Images.push_back(Image);
    Layout->Lines.push_back({Subject, Verdict::Pass, Describe(Image)});
  }
}

}  // namespace

std::string CapsuleSubject(const CapsuleLayout &Layout) { return "capsule " + Layout.Path; }

std::string ImageSubject(const CapsuleLayout &Layout, const FmpImage &Image) {
  return CapsuleSubject(Layout) + " image " + std::to_string(Image.Item);
}

// Whichever branch is taken, the capsule's own line is the first in Lines.
CapsuleLayout ReadCapsuleLayout(SystemCalls &Os, const std::string &Path) {
  CapsuleLayout Layout{};
  Layout.Path = Path;
  SequentialFile File(Os);
  std::string Fault = File.Open(Path, "capsule " + Path);
  Layout.FileSize = File.Size();
  if (Fault.empty()) Fault = ReadCapsuleHeader(File, &Layout);
  if (!Fault.empty()) {
    Layout.Lines.push_back({CapsuleSubject(Layout), Verdict::Fail, Fault});
  } else if (!Layout.FirmwareManagement) {
    Layout.Lines.push_back({CapsuleSubject(Layout), Verdict::Pass, CapsuleSummary(Layout)});
  } else {
    ReadFirmwareManagement(File, &Layout);
  }
  return Layout;
}

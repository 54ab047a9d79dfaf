// SPDX-License-Identifier: BSD-2-Clause
// The byte layouts of UEFI firmware updates that capsule-stage reads: the
// firmware-management capsule, the authentication before a signed image,
// and the result variables the firmware leaves after processing capsules.
// Every field is little-endian; each structure is read from bytes with
// memcpy, so only sizes and offsets matter.
#pragma once

#include <cstddef>

#include "platform/uefi_types.h"

// {6DCBD5ED-E82D-4C44-BDA1-7194199AD92A}: the capsule GUID of a
// firmware-management capsule.
inline constexpr EFI_GUID EfiFirmwareManagementCapsuleIdGuid = {
    0x6DCBD5ED, 0xE82D, 0x4C44, {0xBD, 0xA1, 0x71, 0x94, 0x19, 0x9A, 0xD9, 0x2A}};

// At the capsule's HeaderSize; ItemOffsetList follows, one UINT64 per
// embedded driver and then per payload item, each an offset from this header.
struct EFI_FIRMWARE_MANAGEMENT_CAPSULE_HEADER {
  UINT32 Version;  // 1
  UINT16 EmbeddedDriverCount;
  UINT16 PayloadItemCount;
};
static_assert(sizeof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_HEADER) == 8, "EFI_FIRMWARE_MANAGEMENT_CAPSULE_HEADER");
static_assert(offsetof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_HEADER, PayloadItemCount) == 6,
              "EFI_FIRMWARE_MANAGEMENT_CAPSULE_HEADER");
constexpr UINT32 FirmwareManagementCapsuleVersion = 1;

// Each payload item: this header (its size depends on Version), then
// UpdateImageSize bytes of image, then UpdateVendorCodeSize bytes.
struct EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER {
  UINT32 Version;
  EFI_GUID UpdateImageTypeId;
  UINT8 UpdateImageIndex;
  UINT8 reserved_bytes[3];
  UINT32 UpdateImageSize;
  UINT32 UpdateVendorCodeSize;
  UINT64 UpdateHardwareInstance;  // from version 2
  UINT64 ImageCapsuleSupport;     // from version 3
};
static_assert(sizeof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER) == 48,
              "EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER");
static_assert(offsetof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER, UpdateImageTypeId) == 4,
              "EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER");
static_assert(offsetof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER, UpdateImageIndex) == 20,
              "EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER");
static_assert(offsetof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER, UpdateImageSize) == 24,
              "EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER");
static_assert(offsetof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER, UpdateHardwareInstance) == 32,
              "EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER");
static_assert(offsetof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER, ImageCapsuleSupport) == 40,
              "EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER");
// The header's size in versions 1, 2 and 3.
constexpr UINT32 ImageHeaderSizes[] = {
    offsetof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER, UpdateHardwareInstance),
    offsetof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER, ImageCapsuleSupport),
    sizeof(EFI_FIRMWARE_MANAGEMENT_CAPSULE_IMAGE_HEADER),
};
// ImageCapsuleSupport: the image begins with EFI_FIRMWARE_IMAGE_AUTHENTICATION.
constexpr UINT64 CAPSULE_SUPPORT_AUTHENTICATION = 0x1;

struct WIN_CERTIFICATE {
  UINT32 dwLength;  // of the whole certificate: this header, CertType and CertData
  UINT16 wRevision;
  UINT16 wCertificateType;
};
static_assert(sizeof(WIN_CERTIFICATE) == 8, "WIN_CERTIFICATE");
constexpr UINT16 WIN_CERT_REVISION = 0x0200;
constexpr UINT16 WIN_CERT_TYPE_EFI_GUID = 0x0EF1;

struct WIN_CERTIFICATE_UEFI_GUID {
  WIN_CERTIFICATE Hdr;
  EFI_GUID CertType;
  // UINT8 CertData[]: the rest of Hdr.dwLength
};
static_assert(sizeof(WIN_CERTIFICATE_UEFI_GUID) == 24, "WIN_CERTIFICATE_UEFI_GUID");

// {4AAFD29D-68DF-49EE-8AA9-347D375665A7}: CertData is a DER PKCS#7 signature.
inline constexpr EFI_GUID EfiCertTypePkcs7Guid = {
    0x4AAFD29D, 0x68DF, 0x49EE, {0x8A, 0xA9, 0x34, 0x7D, 0x37, 0x56, 0x65, 0xA7}};

// The start of a signed image; the signature covers the image data after
// AuthInfo followed by MonotonicCount.
struct EFI_FIRMWARE_IMAGE_AUTHENTICATION {
  UINT64 MonotonicCount;
  WIN_CERTIFICATE_UEFI_GUID AuthInfo;
};
static_assert(sizeof(EFI_FIRMWARE_IMAGE_AUTHENTICATION) == 32, "EFI_FIRMWARE_IMAGE_AUTHENTICATION");
static_assert(offsetof(EFI_FIRMWARE_IMAGE_AUTHENTICATION, AuthInfo) == 8, "EFI_FIRMWARE_IMAGE_AUTHENTICATION");

// {39B68C46-F7FB-441B-B6EC-16B0F69821F3}: the vendor GUID of the result
// variables Capsule0000 to CapsuleFFFF, CapsuleMax and CapsuleLast.
inline constexpr EFI_GUID EfiCapsuleReportGuid = {
    0x39B68C46, 0xF7FB, 0x441B, {0xB6, 0xEC, 0x16, 0xB0, 0xF6, 0x98, 0x21, 0xF3}};

struct EFI_CAPSULE_RESULT_VARIABLE_HEADER {
  UINT32 VariableTotalSize;  // this header and what follows it
  UINT32 Reserved;
  EFI_GUID CapsuleGuid;
  EFI_TIME CapsuleProcessed;
  EFI_STATUS CapsuleStatus;
};
static_assert(sizeof(EFI_CAPSULE_RESULT_VARIABLE_HEADER) == 48, "EFI_CAPSULE_RESULT_VARIABLE_HEADER");
static_assert(offsetof(EFI_CAPSULE_RESULT_VARIABLE_HEADER, CapsuleGuid) == 8, "EFI_CAPSULE_RESULT_VARIABLE_HEADER");
static_assert(offsetof(EFI_CAPSULE_RESULT_VARIABLE_HEADER, CapsuleProcessed) == 24,
              "EFI_CAPSULE_RESULT_VARIABLE_HEADER");
static_assert(offsetof(EFI_CAPSULE_RESULT_VARIABLE_HEADER, CapsuleStatus) == 40, "EFI_CAPSULE_RESULT_VARIABLE_HEADER");

// After the header of a firmware-management capsule's result; two
// NUL-terminated UTF-16 texts follow, CapsuleFileName and CapsuleTarget.
struct EFI_CAPSULE_RESULT_VARIABLE_FMP {
  UINT16 Version;  // 1
  UINT8 PayloadIndex;
  UINT8 UpdateImageIndex;
  EFI_GUID UpdateImageTypeId;
};
static_assert(sizeof(EFI_CAPSULE_RESULT_VARIABLE_FMP) == 20, "EFI_CAPSULE_RESULT_VARIABLE_FMP");
static_assert(offsetof(EFI_CAPSULE_RESULT_VARIABLE_FMP, UpdateImageTypeId) == 4, "EFI_CAPSULE_RESULT_VARIABLE_FMP");
constexpr UINT16 CapsuleResultFmpVersion = 1;

// EFI_TIME.TimeZone of a local time whose offset is not known.
constexpr INT16 EFI_UNSPECIFIED_TIMEZONE = 0x07FF;

/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * What CapsuleFileStore.efi leaves on disk and in non-volatile variables, for
 * firmware and for OS tools that read or write the same formats: the capsule
 * file, its combined header, the hand-off record with its variables, and
 * the variable that tells of the driver's presence.
 * Every multi-byte field is little-endian. Needs only <stdint.h>; C11 and
 * C++11 or later.
 */
#ifndef CAPSULE_FILE_STORE_FORMATS_H
#define CAPSULE_FILE_STORE_FORMATS_H

#include <stdint.h>

/* --- The capsule file ------------------------------------------------------
 * In the root directory of the volume, named from the time of day (hour,
 * minute, second) when it was prepared. It holds one capsule byte for byte,
 * or a CombinedCapsuleHeader and then the capsules back to back, each exactly
 * its EFI_CAPSULE_HEADER.CapsuleImageSize long. A file that does not begin
 * with the signature is one capsule. */
#define CAPSULE_FILE_NAME_FORMAT "\\BIOS_%02d%02d%02d.cap"

#define COMBINED_CAPSULE_SIGNATURE 0x4350534Cu /* "LSPC" */
#define COMBINED_CAPSULE_VERSION 1             /* written; not tested when read */
#define CAPSULE_FILE_MAX_CAPSULES 255          /* what CapsuleCount holds */

typedef struct CombinedCapsuleHeader {
  uint32_t Signature;
  uint8_t Version;
  uint8_t CapsuleCount;
  uint8_t Reserved[10]; /* zero */
} CombinedCapsuleHeader;

/* --- The hand-off variables ------------------------------------------------
 * Both under CapsuleVariableGuid with CAPSULE_VARIABLE_ATTRIBUTES. The record
 * names the staged file; the flag, a uint64_t 0, follows it. */
#define CAPSULE_RECORD_VARIABLE_ASCII "CapsuleUpdateDataHDD"
#define CAPSULE_FLAG_VARIABLE_ASCII "CapsuleUpdateData"

/* CapsuleVariableGuid {711C703F-C285-4B10-A3B0-36ECBD3C8BE2}: its 16 bytes
 * as stored, and its text as efivarfs puts it in file names
 * ("CapsuleUpdateDataHDD-" CAPSULE_VARIABLE_GUID_TEXT). */
#define CAPSULE_VARIABLE_GUID_BYTES \
  {0x3F, 0x70, 0x1C, 0x71, 0x85, 0xC2, 0x10, 0x4B, 0xA3, 0xB0, 0x36, 0xEC, 0xBD, 0x3C, 0x8B, 0xE2}
#define CAPSULE_VARIABLE_GUID_TEXT "711c703f-c285-4b10-a3b0-36ecbd3c8be2"

/* Non-volatile, boot-service and runtime access. */
#define CAPSULE_VARIABLE_ATTRIBUTES 7u

/* --- The driver's presence -------------------------------------------------
 * Set at every start once the protocol is installed, under
 * CapsuleVariableGuid: volatile, so that it tells an OS that the driver ran in
 * this boot, with boot-service and runtime access. Its value is the protocol's
 * Revision (CapsuleFileStoreRevision in protocol.h) as a uint32_t. */
#define CAPSULE_REVISION_VARIABLE_ASCII "CapsuleFileStoreRevision"
#define CAPSULE_REVISION_VARIABLE_ATTRIBUTES 6u

/* The value of CAPSULE_RECORD_VARIABLE. */
typedef struct DiskCapsuleRecord {
  uint64_t Reserved1;    /* zero; a record with any other value is refused */
  uint32_t Reserved2;    /* zero */
  uint32_t ImageSize;    /* low 32 bits of the file's size */
  uint8_t Reserved3[16]; /* zero */
  uint16_t FileName[64]; /* UTF-16 path from the root, NUL-terminated, zero after the NUL */
} DiskCapsuleRecord;

/* UTF-16 forms of the texts above, for the firmware's variable and file
 * services: a literal of char16_t in C++, of uint_least16_t in C. */
#define CAPSULE_FORMATS_UTF16_(Text) u##Text
#define CAPSULE_FORMATS_UTF16(Text) CAPSULE_FORMATS_UTF16_(Text)
#define CAPSULE_FILE_NAME_FORMAT_UTF16 CAPSULE_FORMATS_UTF16(CAPSULE_FILE_NAME_FORMAT)
#define CAPSULE_RECORD_VARIABLE CAPSULE_FORMATS_UTF16(CAPSULE_RECORD_VARIABLE_ASCII)
#define CAPSULE_FLAG_VARIABLE CAPSULE_FORMATS_UTF16(CAPSULE_FLAG_VARIABLE_ASCII)
#define CAPSULE_REVISION_VARIABLE CAPSULE_FORMATS_UTF16(CAPSULE_REVISION_VARIABLE_ASCII)

/* Offsets through the compiler's built-in offsetof (GCC, Clang), so that the
 * header needs no <stddef.h>. */
#ifdef __cplusplus
#define CAPSULE_FORMATS_CHECK(Condition, Message) static_assert(Condition, Message)
#else
#define CAPSULE_FORMATS_CHECK(Condition, Message) _Static_assert(Condition, Message)
#endif

CAPSULE_FORMATS_CHECK(sizeof(CombinedCapsuleHeader) == 16, "CombinedCapsuleHeader is 16 bytes");
CAPSULE_FORMATS_CHECK(__builtin_offsetof(CombinedCapsuleHeader, Version) == 4, "CombinedCapsuleHeader.Version");
CAPSULE_FORMATS_CHECK(__builtin_offsetof(CombinedCapsuleHeader, CapsuleCount) == 5,
                      "CombinedCapsuleHeader.CapsuleCount");
CAPSULE_FORMATS_CHECK(__builtin_offsetof(CombinedCapsuleHeader, Reserved) == 6, "CombinedCapsuleHeader.Reserved");
CAPSULE_FORMATS_CHECK(sizeof(DiskCapsuleRecord) == 160, "DiskCapsuleRecord is 160 bytes");
CAPSULE_FORMATS_CHECK(__builtin_offsetof(DiskCapsuleRecord, Reserved2) == 8, "DiskCapsuleRecord.Reserved2");
CAPSULE_FORMATS_CHECK(__builtin_offsetof(DiskCapsuleRecord, ImageSize) == 12, "DiskCapsuleRecord.ImageSize");
CAPSULE_FORMATS_CHECK(__builtin_offsetof(DiskCapsuleRecord, Reserved3) == 16, "DiskCapsuleRecord.Reserved3");
CAPSULE_FORMATS_CHECK(__builtin_offsetof(DiskCapsuleRecord, FileName) == 32, "DiskCapsuleRecord.FileName");

#undef CAPSULE_FORMATS_CHECK

#endif

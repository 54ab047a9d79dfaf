// SPDX-License-Identifier: BSD-2-Clause
// <stdint.h> and formats.h, nothing else: every name of the formats used as
// an OS tool in C++ uses them.
#include <stdint.h>

#include "capsule_file_store/formats.h"

// Defines the formats' values as constexpr variables, so the compiler itself must evaluate each
// macro and structure, and a value that is not a constant expression stops the build; no code
// runs.
inline constexpr uint8_t CapsuleVariableGuid[16] = CAPSULE_VARIABLE_GUID_BYTES;
inline constexpr char RecordFile[] = CAPSULE_RECORD_VARIABLE_ASCII "-" CAPSULE_VARIABLE_GUID_TEXT;  // efivarfs
inline constexpr char FlagFile[] = CAPSULE_FLAG_VARIABLE_ASCII "-" CAPSULE_VARIABLE_GUID_TEXT;
// In C++ char16_t is a distinct type, and a UTF-16 literal cannot initialize a uint16_t array as
// it can in C.
inline constexpr char16_t RecordName[] = CAPSULE_RECORD_VARIABLE;
inline constexpr char16_t FlagName[] = CAPSULE_FLAG_VARIABLE;
inline constexpr uint32_t Attributes = CAPSULE_VARIABLE_ATTRIBUTES;
inline constexpr char RevisionFile[] = CAPSULE_REVISION_VARIABLE_ASCII "-" CAPSULE_VARIABLE_GUID_TEXT;
inline constexpr char16_t RevisionName[] = CAPSULE_REVISION_VARIABLE;
inline constexpr uint32_t RevisionAttributes = CAPSULE_REVISION_VARIABLE_ATTRIBUTES;
inline constexpr char NameFormat[] = CAPSULE_FILE_NAME_FORMAT;
inline constexpr char16_t NameFormatUtf16[] = CAPSULE_FILE_NAME_FORMAT_UTF16;
// Brace initialization rejects narrowing, so each constant must fit its member; the empty braces
// zero the last one.
inline constexpr CombinedCapsuleHeader Header = {COMBINED_CAPSULE_SIGNATURE, COMBINED_CAPSULE_VERSION,
                                                 CAPSULE_FILE_MAX_CAPSULES, {}};
inline constexpr DiskCapsuleRecord Record = {
    0, 0, 300, {}, {u'\\', u'B', u'I', u'O', u'S', u'_', u'0', u'9', u'4', u'5', u'0', u'1'}};

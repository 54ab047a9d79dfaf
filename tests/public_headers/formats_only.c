/* SPDX-License-Identifier: BSD-2-Clause */
/* <stdint.h> and formats.h, nothing else: every name of the formats used as
 * an OS tool in C uses them. */
#include <stdint.h>

#include "capsule_file_store/formats.h"

/* Turns the format macros and both structures into file-scope constants, so compiling is the whole
   check: nothing here runs, and each macro has to expand to an initializer that C accepts as
   constant. */
const uint8_t CapsuleVariableGuid[16] = CAPSULE_VARIABLE_GUID_BYTES;
/* Adjacent literals are joined during compilation, so the name and GUID macros must remain string
   literals. */
const char RecordFile[] = CAPSULE_RECORD_VARIABLE_ASCII "-" CAPSULE_VARIABLE_GUID_TEXT;  /* efivarfs */
const char FlagFile[] = CAPSULE_FLAG_VARIABLE_ASCII "-" CAPSULE_VARIABLE_GUID_TEXT;
const uint16_t RecordName[] = CAPSULE_RECORD_VARIABLE;
const uint16_t FlagName[] = CAPSULE_FLAG_VARIABLE;
const uint32_t Attributes = CAPSULE_VARIABLE_ATTRIBUTES;
const char RevisionFile[] = CAPSULE_REVISION_VARIABLE_ASCII "-" CAPSULE_VARIABLE_GUID_TEXT;
const uint16_t RevisionName[] = CAPSULE_REVISION_VARIABLE;
const uint32_t RevisionAttributes = CAPSULE_REVISION_VARIABLE_ATTRIBUTES;
const char NameFormat[] = CAPSULE_FILE_NAME_FORMAT;
const uint16_t NameFormatUtf16[] = CAPSULE_FILE_NAME_FORMAT_UTF16;
const CombinedCapsuleHeader Header = {COMBINED_CAPSULE_SIGNATURE, COMBINED_CAPSULE_VERSION, CAPSULE_FILE_MAX_CAPSULES,
                                      {0}};
/* Filled by position, so member order matters; elements after the 12 characters are zero. */
const DiskCapsuleRecord Record = {0, 0, 300, {0}, {'\\', 'B', 'I', 'O', 'S', '_', '0', '9', '4', '5', '0', '1'}};

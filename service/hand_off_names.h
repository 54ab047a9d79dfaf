// SPDX-License-Identifier: BSD-2-Clause
// The two non-volatile variables that carry the capsule file's name and size
// across a reset: their vendor GUID, names and attributes, which the service
// writes them under and the host tools read them by.
#pragma once

#include "include/capsule_file_store/formats.h"
#include "platform/uefi_services.h"

inline constexpr EFI_GUID CapsuleVariableGuid = GuidFromBytes(CAPSULE_VARIABLE_GUID_BYTES);
constexpr UINT32 CapsuleVariableAttributes = CAPSULE_VARIABLE_ATTRIBUTES;
static_assert(CapsuleVariableAttributes ==
                  (EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS),
              "CapsuleVariableAttributes");

inline constexpr CHAR16 HandOffRecordName[] = CAPSULE_RECORD_VARIABLE;
inline constexpr CHAR16 HandOffFlagName[] = CAPSULE_FLAG_VARIABLE;

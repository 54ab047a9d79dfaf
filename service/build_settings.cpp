// SPDX-License-Identifier: BSD-2-Clause
#include "service/build_settings.h"

#include "build_settings.inc"

const CHAR16 *const VolumeFilterPath = CFS_VOLUME_FILTER_PATH;

const ConnectListRow ConnectList[] = {CFS_CONNECT_LIST_ROWS};

const BOOLEAN DebugMessagesToConsole = CFS_DEBUG_TO_CONSOLE;

// Kept by the linker although nothing refers to it.
__attribute__((used)) const CHAR8 DriverVersionText[] = "CapsuleFileStore " CFS_VERSION_TEXT;

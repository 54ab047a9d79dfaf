// SPDX-License-Identifier: BSD-2-Clause
// Settings a platform compiles into the driver (CMake cache variables
// VOLUME_FILTER_PATH, CONNECT_LIST and DEBUG_TO_CONSOLE), empty or off as
// shipped, and the version the image carries.
#pragma once

#include "platform/uefi_types.h"

// Text device path that volumes must begin with; null for no filter.
extern const CHAR16 *const VolumeFilterPath;

struct ConnectListRow {
  const CHAR16 *DevicePathText;  // null ends the table
  BOOLEAN Recursive;             // connect the final device recursively
};

// Devices to connect instead of every controller; the first row with a null
// text ends it, so the shipped table holds only that row.
extern const ConnectListRow ConnectList[];

// The debug messages go to the firmware console until boot services end.
extern const BOOLEAN DebugMessagesToConsole;

// "CapsuleFileStore VERSION", kept in the image for a person to find in the
// file (strings, grep); the driver never reads it.
extern const CHAR8 DriverVersionText[];

// Settings a platform compiles into the driver (CMake cache variables
// VOLUME_FILTER_PATH and CONNECT_LIST); both are empty as shipped.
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

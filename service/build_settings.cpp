/*
 * Defines the driver's compiled-in settings from the macros in build_settings.inc.
 */
#include "service/build_settings.h"

#include "build_settings.inc"

const CHAR16 *const VolumeFilterPath = CFS_VOLUME_FILTER_PATH;

const ConnectListRow ConnectList[] = {CFS_CONNECT_LIST_ROWS};

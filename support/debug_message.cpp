#include "support/debug_message.h"

// Reads none of its arguments: the shipped driver prints nothing.
VOID EFIAPI EmitDebugMessage(UINT32, const CHAR8 *, ...) {}

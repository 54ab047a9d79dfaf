// What a capsule file holds, laid out by the service's own header
// definitions, and the driver's verdict on it.
#pragma once

#include <string>
#include <vector>

#include "platform/uefi_types.h"

struct ListedCapsule {
  size_t Offset;
  UINT32 Size;
  EFI_GUID Guid;
};

struct CapsuleListing {
  bool Combined;                  // begins "LSPC"
  UINT8 Version;                  // of the combined header
  size_t DeclaredCount;           // the header's count, or 1
  std::vector<ListedCapsule> Capsules;  // those that lie within the file
  std::vector<std::string> Faults;      // why the layout is not sound; empty when it is
  size_t TrailingBytes;           // after the last capsule of a sound layout
};

// Walks the capsules as LoadCapsules does: every header and every capsule's
// CapsuleImageSize bytes must lie within the file, and no capsule may be
// shorter than its header.
CapsuleListing ListCapsules(const std::vector<UINT8> &File);

// What LoadCapsules returns for this file on a simulated volume, and the
// count it reports. Needs a FirmwareSimulator alive.
EFI_STATUS LoadWithDriver(const std::vector<UINT8> &File, UINTN *Count);

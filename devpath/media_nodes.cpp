// Media (type 4) and BIOS Boot Specification (type 5) nodes.
#include "devpath/media_nodes.h"

#include "devpath/hardware_acpi_nodes.h"
#include "support/memory.h"
#include "support/text_limits.h"
#include "support/text_readers.h"

namespace {

constexpr UINT8 MEDIA_HARDDRIVE_DP = 0x01;
constexpr UINT8 MEDIA_CDROM_DP = 0x02;
constexpr UINT8 MEDIA_VENDOR_DP = 0x03;
constexpr UINT8 MEDIA_PROTOCOL_DP = 0x05;
constexpr UINT8 MEDIA_PIWG_FW_FILE_DP = 0x06;
constexpr UINT8 MEDIA_PIWG_FW_VOL_DP = 0x07;
constexpr UINT8 MEDIA_RELATIVE_OFFSET_RANGE_DP = 0x08;
constexpr UINT8 MEDIA_RAM_DISK_DP = 0x09;
constexpr UINT8 BBS_BBS_DP = 0x01;

// Partition formats and signature types of the Hard Drive node.
constexpr UINT8 MbrPartitionFormat = 0x01;
constexpr UINT8 GptPartitionFormat = 0x02;
constexpr UINT8 MbrSignatureType = 0x01;
constexpr UINT8 GuidSignatureType = 0x02;

// The RAM disk types that a keyword fixes.
constexpr EFI_GUID VirtualDiskGuid = {0x77AB535A, 0x45FC, 0x624B, {0x55, 0x60, 0xF7, 0xB2, 0x81, 0xD1, 0xF9, 0x6E}};
constexpr EFI_GUID VirtualCdGuid = {0x3D5ABD30, 0x4175, 0x87CE, {0x6D, 0x64, 0xD2, 0xAD, 0xE5, 0x23, 0xC4, 0xBB}};
constexpr EFI_GUID PersistentVirtualDiskGuid = {
    0x5CEA02C9, 0x4D07, 0x69D3, {0x26, 0x9F, 0x44, 0x96, 0xFB, 0xE0, 0x96, 0xF9}};
constexpr EFI_GUID PersistentVirtualCdGuid = {
    0x08018188, 0x42CD, 0xBB48, {0x10, 0x0F, 0x53, 0x87, 0xD5, 0x3D, 0xED, 0x3D}};

constexpr ParameterWord BbsDeviceWords[] = {
    {u"Floppy", 1}, {u"HD", 2}, {u"CDROM", 3}, {u"PCMCIA", 4}, {u"USB", 5}, {u"Network", 6},
};

EFI_STATUS ParseGuidNode(CHAR16 *Text, UINT8 SubType, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *GuidText = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MEDIA_DEVICE_PATH, SubType, 20, Node);
  if (EFI_ERROR(Status)) return Status;
  StoreGuidText(*Node, 4, GuidText);
  return EFI_SUCCESS;
}

// The RAM disk node without its disk type GUID, which the caller stores.
EFI_STATUS ParseRamDiskAddresses(CHAR16 **Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Start = NextParameter(Text);
  CHAR16 *End = NextParameter(Text);
  CHAR16 *Instance = NextParameter(Text);
  EFI_STATUS Status = CreateDeviceNode(MEDIA_DEVICE_PATH, MEDIA_RAM_DISK_DP, 38, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint64(*Node, 4, ReadNumber64(Start));
  WriteUint64(*Node, 12, ReadNumber64(End));
  WriteUint16(*Node, 36, TextToNumber(Instance));
  return EFI_SUCCESS;
}

EFI_STATUS ParseFixedRamDiskNode(CHAR16 *Text, const EFI_GUID &DiskType, EFI_DEVICE_PATH_PROTOCOL **Node) {
  EFI_STATUS Status = ParseRamDiskAddresses(&Text, Node);
  if (EFI_ERROR(Status)) return Status;
  CopyMemory(NodeBytes(*Node) + 20, &DiskType, sizeof(DiskType));
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS ParseMediaPathNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseGenericNode(MEDIA_DEVICE_PATH, Text, Node);
}

EFI_STATUS ParseHdNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Partition = NextParameter(&Text);
  CHAR16 *SignatureType = NextParameter(&Text);
  CHAR16 *Signature = NextParameter(&Text);
  CHAR16 *Start = NextParameter(&Text);
  CHAR16 *Size = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, 42, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint32(*Node, 4, TextToNumber(Partition));
  WriteUint64(*Node, 8, ReadNumber64(Start));
  WriteUint64(*Node, 16, ReadNumber64(Size));
  if (CompareText(SignatureType, u"MBR") == 0) {
    WriteUint32(*Node, 24, TextToNumber(Signature));
    WriteUint8(*Node, 40, MbrPartitionFormat);
    WriteUint8(*Node, 41, MbrSignatureType);
  } else if (CompareText(SignatureType, u"GPT") == 0) {
    StoreGuidText(*Node, 24, Signature);
    WriteUint8(*Node, 40, GptPartitionFormat);
    WriteUint8(*Node, 41, GuidSignatureType);
  } else {
    // Any other signature type is a number, with no signature and no format.
    WriteUint8(*Node, 41, TextToNumber(SignatureType));
  }
  return EFI_SUCCESS;
}

EFI_STATUS ParseCdromNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *BootEntry = NextParameter(&Text);
  CHAR16 *Start = NextParameter(&Text);
  CHAR16 *Size = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MEDIA_DEVICE_PATH, MEDIA_CDROM_DP, 24, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint32(*Node, 4, TextToNumber(BootEntry));
  WriteUint64(*Node, 8, ReadNumber64(Start));
  WriteUint64(*Node, 16, ReadNumber64(Size));
  return EFI_SUCCESS;
}

EFI_STATUS ParseVenMediaNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseVendorNode(Text, MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP, Node);
}

EFI_STATUS ParseMediaNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseGuidNode(Text, MEDIA_PROTOCOL_DP, Node);
}

EFI_STATUS ParseFvNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseGuidNode(Text, MEDIA_PIWG_FW_VOL_DP, Node);
}

EFI_STATUS ParseFvFileNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseGuidNode(Text, MEDIA_PIWG_FW_FILE_DP, Node);
}

EFI_STATUS ParseOffsetNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *Start = NextParameter(&Text);
  CHAR16 *End = NextParameter(&Text);
  EFI_STATUS Status = CreateDeviceNode(MEDIA_DEVICE_PATH, MEDIA_RELATIVE_OFFSET_RANGE_DP, 24, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint64(*Node, 8, ReadNumber64(Start));
  WriteUint64(*Node, 16, ReadNumber64(End));
  return EFI_SUCCESS;
}

EFI_STATUS ParseRamDiskNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  EFI_STATUS Status = ParseRamDiskAddresses(&Text, Node);
  if (EFI_ERROR(Status)) return Status;
  StoreGuidText(*Node, 20, NextParameter(&Text));
  return EFI_SUCCESS;
}

EFI_STATUS ParseVirtualDiskNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseFixedRamDiskNode(Text, VirtualDiskGuid, Node);
}

EFI_STATUS ParseVirtualCdNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseFixedRamDiskNode(Text, VirtualCdGuid, Node);
}

EFI_STATUS ParsePersistentVirtualDiskNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseFixedRamDiskNode(Text, PersistentVirtualDiskGuid, Node);
}

EFI_STATUS ParsePersistentVirtualCdNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseFixedRamDiskNode(Text, PersistentVirtualCdGuid, Node);
}

EFI_STATUS ParseBbsPathNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  return ParseGenericNode(BBS_DEVICE_PATH, Text, Node);
}

EFI_STATUS ParseBbsNode(CHAR16 *Text, EFI_DEVICE_PATH_PROTOCOL **Node) {
  CHAR16 *DeviceType = NextParameter(&Text);
  CHAR16 *Description = NextParameter(&Text);
  CHAR16 *StatusFlags = NextParameter(&Text);
  UINT64 DescriptionLength = BoundedTextLength(Description, MaxTextLength);
  EFI_STATUS Status = CreateDeviceNode(BBS_DEVICE_PATH, BBS_BBS_DP, 9 + DescriptionLength, Node);
  if (EFI_ERROR(Status)) return Status;
  WriteUint16(*Node, 4, WordOrNumber(BbsDeviceWords, DeviceType));
  WriteUint16(*Node, 6, TextToNumber(StatusFlags));
  // The description's zero byte is already there: the node starts zeroed.
  WriteNarrowText(*Node, 8, Description, DescriptionLength);
  return EFI_SUCCESS;
}

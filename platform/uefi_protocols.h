// SPDX-License-Identifier: BSD-2-Clause
// The protocols the driver and its test consumer reach: device paths, file
// systems, files, PCI I/O, PCI root bridges, text output and loaded images.
// Slots the project never calls are kept as untyped pointers so the layout
// stays exact without inventing signatures.
#pragma once

#include "platform/uefi_types.h"

// Device path node header: type, subtype and a 16-bit little-endian length
// stored as two bytes, so a node may start at any address.
struct EFI_DEVICE_PATH_PROTOCOL {
  UINT8 Type;
  UINT8 SubType;
  // Low byte first, and the count includes this 4-byte header: an end node holds {4, 0}. The next
  // node starts that many bytes further on, so a walk cannot advance properly on a length below 4.
  UINT8 Length[2];
};
// Byte-sized fields also give the struct an alignment of 1. A UINT16 length would still pass this
// size check but would demand even addresses.
static_assert(sizeof(EFI_DEVICE_PATH_PROTOCOL) == 4, "EFI_DEVICE_PATH_PROTOCOL");

// Node types, and the subtypes of the nodes that no keyword builds (the node
// table holds the others).
constexpr UINT8 HARDWARE_DEVICE_PATH = 0x01;
constexpr UINT8 ACPI_DEVICE_PATH = 0x02;
constexpr UINT8 MESSAGING_DEVICE_PATH = 0x03;
constexpr UINT8 MEDIA_DEVICE_PATH = 0x04;
constexpr UINT8 BBS_DEVICE_PATH = 0x05;
constexpr UINT8 END_DEVICE_PATH_TYPE = 0x7F;
// A subtype has meaning only together with its type. This one equals MEDIA_DEVICE_PATH in value,
// so a test for a file path node must compare both bytes.
constexpr UINT8 MEDIA_FILEPATH_DP = 0x04;
constexpr UINT8 END_ENTIRE_DEVICE_PATH_SUBTYPE = 0xFF;
// Separates the instances of a multi-instance path, where 0xFF ends the whole path. Code that
// stops at type 0x7F without looking at the subtype sees only the first instance.
constexpr UINT8 END_INSTANCE_DEVICE_PATH_SUBTYPE = 0x01;

// --- Files -------------------------------------------------------------------

constexpr UINT64 EFI_FILE_MODE_READ = 0x0000000000000001ULL;
constexpr UINT64 EFI_FILE_MODE_WRITE = 0x0000000000000002ULL;
// Valid only together with read and write, which makes the mode 0x8000000000000003.
constexpr UINT64 EFI_FILE_MODE_CREATE = 0x8000000000000000ULL;

// File attributes are a separate set of bits from the open modes, though this one has the same
// value as EFI_FILE_MODE_READ. They belong in the Attributes argument of Open and in
// EFI_FILE_INFO.Attribute.
constexpr UINT64 EFI_FILE_READ_ONLY = 0x01;
constexpr UINT64 EFI_FILE_DIRECTORY = 0x10;

// The function types below take a pointer to the struct that holds them, so its name has to be
// known first.
struct EFI_FILE_PROTOCOL;
// The name is resolved relative to This, and Attributes count only when the file is created. The
// new handle is separate from This and needs its own Close.
typedef EFI_STATUS(EFIAPI *EFI_FILE_OPEN)(EFI_FILE_PROTOCOL *This, EFI_FILE_PROTOCOL **NewHandle,
                                          CHAR16 *FileName, UINT64 OpenMode, UINT64 Attributes);
typedef EFI_STATUS(EFIAPI *EFI_FILE_CLOSE)(EFI_FILE_PROTOCOL *This);
// Closes the handle even when the file could not be deleted, so This must be neither used nor
// closed afterwards.
typedef EFI_STATUS(EFIAPI *EFI_FILE_DELETE)(EFI_FILE_PROTOCOL *This);
// *BufferSize goes in as the room in Buffer and comes back as the bytes read. At the end of a file
// the call succeeds with 0.
typedef EFI_STATUS(EFIAPI *EFI_FILE_READ)(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer);
typedef EFI_STATUS(EFIAPI *EFI_FILE_WRITE)(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer);
typedef EFI_STATUS(EFIAPI *EFI_FILE_GET_POSITION)(EFI_FILE_PROTOCOL *This, UINT64 *Position);
// A position of all ones moves to the end of the file, which is how data gets appended.
typedef EFI_STATUS(EFIAPI *EFI_FILE_SET_POSITION)(EFI_FILE_PROTOCOL *This, UINT64 Position);
// The GUID picks the record type written to Buffer. If the buffer is too small, the call returns
// EFI_BUFFER_TOO_SMALL and puts the size needed in *BufferSize, so callers can ask first and
// allocate second.
typedef EFI_STATUS(EFIAPI *EFI_FILE_GET_INFO)(EFI_FILE_PROTOCOL *This, EFI_GUID *InformationType,
                                              UINTN *BufferSize, VOID *Buffer);
typedef EFI_STATUS(EFIAPI *EFI_FILE_SET_INFO)(EFI_FILE_PROTOCOL *This, EFI_GUID *InformationType,
                                              UINTN BufferSize, VOID *Buffer);
typedef EFI_STATUS(EFIAPI *EFI_FILE_FLUSH)(EFI_FILE_PROTOCOL *This);

// The firmware fills this table and callers reach it by offset, so the slot order is a binary
// contract.
struct EFI_FILE_PROTOCOL {
  UINT64 Revision;
  EFI_FILE_OPEN Open;
  EFI_FILE_CLOSE Close;
  EFI_FILE_DELETE Delete;
  EFI_FILE_READ Read;
  EFI_FILE_WRITE Write;
  EFI_FILE_GET_POSITION GetPosition;
  EFI_FILE_SET_POSITION SetPosition;
  EFI_FILE_GET_INFO GetInfo;
  EFI_FILE_SET_INFO SetInfo;
  EFI_FILE_FLUSH Flush;
  // These four slots came with a later revision of the protocol. A table of the first revision
  // ends after Flush, at 88 bytes, so Revision must be checked before they are touched.
  VOID *OpenEx;
  VOID *ReadEx;
  VOID *WriteEx;
  VOID *FlushEx;
};
// Fifteen 8-byte slots, which holds only where pointers are 64 bits wide.
static_assert(sizeof(EFI_FILE_PROTOCOL) == 120, "EFI_FILE_PROTOCOL");
static_assert(offsetof(EFI_FILE_PROTOCOL, Open) == 8, "EFI_FILE_PROTOCOL");
static_assert(offsetof(EFI_FILE_PROTOCOL, Close) == 16, "EFI_FILE_PROTOCOL");
static_assert(offsetof(EFI_FILE_PROTOCOL, Delete) == 24, "EFI_FILE_PROTOCOL");
static_assert(offsetof(EFI_FILE_PROTOCOL, Read) == 32, "EFI_FILE_PROTOCOL");
static_assert(offsetof(EFI_FILE_PROTOCOL, Write) == 40, "EFI_FILE_PROTOCOL");
static_assert(offsetof(EFI_FILE_PROTOCOL, GetInfo) == 64, "EFI_FILE_PROTOCOL");
static_assert(offsetof(EFI_FILE_PROTOCOL, Flush) == 80, "EFI_FILE_PROTOCOL");

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL;
typedef EFI_STATUS(EFIAPI *EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_OPEN_VOLUME)(
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *This, EFI_FILE_PROTOCOL **Root);

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  UINT64 Revision;
  // Each successful call yields a root directory handle that the caller must close.
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_OPEN_VOLUME OpenVolume;
};
static_assert(sizeof(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL) == 16, "EFI_SIMPLE_FILE_SYSTEM_PROTOCOL");
static_assert(offsetof(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, OpenVolume) == 8, "OpenVolume");

// Information records end in a NUL-terminated name; the fixed part's size is
// the offset of that name.
struct EFI_FILE_INFO {
  // Bytes in this whole record, name included; the length of the file's contents is FileSize.
  UINT64 Size;
  UINT64 FileSize;
  UINT64 PhysicalSize;
  EFI_TIME CreateTime;
  EFI_TIME LastAccessTime;
  EFI_TIME ModificationTime;
  UINT64 Attribute;
  // Only the first character is declared; the rest of the name and its NUL lie beyond the struct,
  // so a buffer of sizeof(EFI_FILE_INFO) is too small for all but short names.
  CHAR16 FileName[1];
};
// sizeof would give 88, since 82 bytes are padded to a multiple of 8. A record named "A.cap" takes
// 80 + 6 * 2 = 92 bytes.
constexpr UINTN SizeOfEfiFileInfo = offsetof(EFI_FILE_INFO, FileName);
static_assert(offsetof(EFI_FILE_INFO, FileSize) == 8, "EFI_FILE_INFO");
static_assert(offsetof(EFI_FILE_INFO, Attribute) == 72, "EFI_FILE_INFO");
static_assert(SizeOfEfiFileInfo == 80, "EFI_FILE_INFO");

struct EFI_FILE_SYSTEM_INFO {
  UINT64 Size;
  // One byte, followed by seven of padding that bring VolumeSize to offset 16.
  BOOLEAN ReadOnly;
  UINT64 VolumeSize;
  UINT64 FreeSpace;
  UINT32 BlockSize;
  CHAR16 VolumeLabel[1];
};
// BlockSize ends at 36 and the label starts there at once, while sizeof is 40. Adding the label's
// length to sizeof would overstate the record by 4 bytes.
constexpr UINTN SizeOfEfiFileSystemInfo = offsetof(EFI_FILE_SYSTEM_INFO, VolumeLabel);
static_assert(offsetof(EFI_FILE_SYSTEM_INFO, VolumeSize) == 16, "EFI_FILE_SYSTEM_INFO");
static_assert(offsetof(EFI_FILE_SYSTEM_INFO, FreeSpace) == 24, "EFI_FILE_SYSTEM_INFO");
static_assert(SizeOfEfiFileSystemInfo == 36, "EFI_FILE_SYSTEM_INFO");

// --- PCI ---------------------------------------------------------------------

enum EFI_PCI_IO_PROTOCOL_WIDTH : UINT32 {
  // The order carries meaning: the low two bits are the base-2 logarithm of the element size.
  // EfiPciIoWidthFifoUint32 is 6, and 6 & 3 = 2 gives 4 bytes.
  EfiPciIoWidthUint8,
  EfiPciIoWidthUint16,
  EfiPciIoWidthUint32,
  EfiPciIoWidthUint64,
  EfiPciIoWidthFifoUint8,
  EfiPciIoWidthFifoUint16,
  EfiPciIoWidthFifoUint32,
  EfiPciIoWidthFifoUint64,
  EfiPciIoWidthFillUint8,
  EfiPciIoWidthFillUint16,
  EfiPciIoWidthFillUint32,
  EfiPciIoWidthFillUint64,
  EfiPciIoWidthMaximum
};

struct EFI_PCI_IO_PROTOCOL;
// Count is in elements of Width, not bytes: EfiPciIoWidthUint32 with a Count of 2 moves 8 bytes,
// and Buffer must hold them all.
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_CONFIG)(EFI_PCI_IO_PROTOCOL *This,
                                                       EFI_PCI_IO_PROTOCOL_WIDTH Width,
                                                       UINT32 Offset, UINTN Count, VOID *Buffer);

struct EFI_PCI_IO_PROTOCOL_CONFIG_ACCESS {
  EFI_PCI_IO_PROTOCOL_CONFIG Read;
  EFI_PCI_IO_PROTOCOL_CONFIG Write;
};

// Same two-pointer shape as the typed pair above, so either one takes 16 bytes in a table.
struct EFI_PCI_IO_PROTOCOL_ACCESS {
  VOID *Read;
  VOID *Write;
};

struct EFI_PCI_IO_PROTOCOL {
  VOID *PollMem;
  VOID *PollIo;
  EFI_PCI_IO_PROTOCOL_ACCESS Mem;
  EFI_PCI_IO_PROTOCOL_ACCESS Io;
  // Two pointers and two 16-byte pairs come before it, which puts it at offset 48.
  EFI_PCI_IO_PROTOCOL_CONFIG_ACCESS Pci;
  VOID *CopyMem;
  VOID *Map;
  VOID *Unmap;
  VOID *AllocateBuffer;
  VOID *FreeBuffer;
  VOID *Flush;
  VOID *GetLocation;
  VOID *Attributes;
  VOID *GetBarAttributes;
  VOID *SetBarAttributes;
  UINT64 RomSize;
  VOID *RomImage;
};
static_assert(offsetof(EFI_PCI_IO_PROTOCOL, Pci) == 48, "EFI_PCI_IO_PROTOCOL");
static_assert(offsetof(EFI_PCI_IO_PROTOCOL, RomSize) == 144, "EFI_PCI_IO_PROTOCOL");
static_assert(sizeof(EFI_PCI_IO_PROTOCOL) == 160, "EFI_PCI_IO_PROTOCOL");

// Only its GUID is used: root bridges are found by protocol and connected.
struct EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL {
  EFI_HANDLE ParentHandle;
  VOID *PollMem;
  VOID *PollIo;
  EFI_PCI_IO_PROTOCOL_ACCESS Mem;
  EFI_PCI_IO_PROTOCOL_ACCESS Io;
  EFI_PCI_IO_PROTOCOL_ACCESS Pci;
  VOID *CopyMem;
  VOID *Map;
  VOID *Unmap;
  VOID *AllocateBuffer;
  VOID *FreeBuffer;
  VOID *Flush;
  VOID *GetAttributes;
  VOID *SetAttributes;
  VOID *Configuration;
  // Four bytes of padding follow, which makes the size 152 and not 148.
  UINT32 SegmentNumber;
};
static_assert(offsetof(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL, Pci) == 56, "EFI_PCI_ROOT_BRIDGE_IO");
static_assert(offsetof(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL, SegmentNumber) == 144, "EFI_PCI_ROOT_BRIDGE_IO");
static_assert(sizeof(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL) == 152, "EFI_PCI_ROOT_BRIDGE_IO");

// --- Console and images (the test consumer's needs) --------------------------

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;
// String must end in a NUL, and a new line needs both a carriage return and a line feed.
typedef EFI_STATUS(EFIAPI *EFI_TEXT_STRING)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, CHAR16 *String);

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
  VOID *Reset;
  EFI_TEXT_STRING OutputString;
  VOID *TestString;
  VOID *QueryMode;
  VOID *SetMode;
  VOID *SetAttribute;
  VOID *ClearScreen;
  VOID *SetCursorPosition;
  VOID *EnableCursor;
  VOID *Mode;
};
static_assert(offsetof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, OutputString) == 8, "OutputString");
static_assert(sizeof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL) == 80, "EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL");

// Declared only by name because uefi_services.h, which defines it, includes this header.
struct EFI_SYSTEM_TABLE;

struct EFI_LOADED_IMAGE_PROTOCOL {
  // Padded to 8 bytes so that ParentHandle is aligned; LoadOptionsSize below is padded the same
  // way.
  UINT32 Revision;
  EFI_HANDLE ParentHandle;
  EFI_SYSTEM_TABLE *SystemTable;
  EFI_HANDLE DeviceHandle;
  EFI_DEVICE_PATH_PROTOCOL *FilePath;
  VOID *Reserved;
  UINT32 LoadOptionsSize;
  VOID *LoadOptions;
  VOID *ImageBase;
  UINT64 ImageSize;
  // The two memory types are 4 bytes each and share one 8-byte slot, which puts Unload at 88.
  EFI_MEMORY_TYPE ImageCodeType;
  EFI_MEMORY_TYPE ImageDataType;
  VOID *Unload;
};
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, DeviceHandle) == 24, "EFI_LOADED_IMAGE_PROTOCOL");
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageBase) == 64, "EFI_LOADED_IMAGE_PROTOCOL");
static_assert(sizeof(EFI_LOADED_IMAGE_PROTOCOL) == 96, "EFI_LOADED_IMAGE_PROTOCOL");

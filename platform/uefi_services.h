// SPDX-License-Identifier: BSD-2-Clause
// The firmware's service tables as the driver calls them: system table,
// boot services, runtime services and the DXE services table, with the GUIDs
// and constants the project uses. Written from the UEFI 2.x and PI
// specifications' definitions. Slots the project never calls are kept as
// untyped pointers so the layout stays exact without inventing signatures.
#pragma once

#include "platform/uefi_protocols.h"
#include "platform/uefi_types.h"

// --- Constants ---------------------------------------------------------------

constexpr EFI_TPL TPL_APPLICATION = 4;
// The highest level at which file and variable services may be called. A notification function
// that uses them must not be registered above it.
constexpr EFI_TPL TPL_CALLBACK = 8;
// Pool memory can still be allocated and freed at this level, but not above it.
constexpr EFI_TPL TPL_NOTIFY = 16;
constexpr EFI_TPL TPL_HIGH_LEVEL = 31;

constexpr UINT32 EVT_TIMER = 0x80000000;
constexpr UINT32 EVT_RUNTIME = 0x40000000;
constexpr UINT32 EVT_NOTIFY_WAIT = 0x00000100;
constexpr UINT32 EVT_NOTIFY_SIGNAL = 0x00000200;
// A complete event type, not a flag to combine: it already contains EVT_NOTIFY_SIGNAL (0x200). The
// same goes for the next constant, which also contains EVT_RUNTIME.
constexpr UINT32 EVT_SIGNAL_EXIT_BOOT_SERVICES = 0x00000201;
constexpr UINT32 EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE = 0x60000202;

constexpr UINT32 EFI_VARIABLE_NON_VOLATILE = 0x00000001;
constexpr UINT32 EFI_VARIABLE_BOOTSERVICE_ACCESS = 0x00000002;
// Valid only together with boot-service access. A non-volatile variable that the operating system
// can read has all three bits, 1 + 2 + 4 = 7.
constexpr UINT32 EFI_VARIABLE_RUNTIME_ACCESS = 0x00000004;

// Passed to ConvertPointer for a pointer that may be null; without it a null pointer is an error.
constexpr UINTN EFI_OPTIONAL_PTR = 0x00000001;
// Bit 63 of EFI_MEMORY_DESCRIPTOR.Attribute, set on regions that runtime code still needs after
// boot services end and that must therefore receive a virtual address.
constexpr UINT64 EFI_MEMORY_RUNTIME = 0x8000000000000000ULL;

// The fixed 32-bit type keeps these enums at the width the firmware expects of its arguments,
// whatever the compiler would choose.
enum EFI_LOCATE_SEARCH_TYPE : UINT32 { AllHandles, ByRegisterNotify, ByProtocol };
enum EFI_INTERFACE_TYPE : UINT32 { EFI_NATIVE_INTERFACE };
enum EFI_ALLOCATE_TYPE : UINT32 { AllocateAnyPages, AllocateMaxAddress, AllocateAddress };
enum EFI_RESET_TYPE : UINT32 { EfiResetCold, EfiResetWarm, EfiResetShutdown, EfiResetPlatformSpecific };

struct EFI_MEMORY_DESCRIPTOR {
  // Four bytes of padding follow to align PhysicalStart at 8.
  UINT32 Type;
  EFI_PHYSICAL_ADDRESS PhysicalStart;
  EFI_VIRTUAL_ADDRESS VirtualStart;
  // Pages are 4 KiB whatever the processor's own page size, so a count of 3 covers 12288 bytes.
  UINT64 NumberOfPages;
  UINT64 Attribute;
};
static_assert(sizeof(EFI_MEMORY_DESCRIPTOR) == 40, "EFI_MEMORY_DESCRIPTOR");
static_assert(offsetof(EFI_MEMORY_DESCRIPTOR, PhysicalStart) == 8, "EFI_MEMORY_DESCRIPTOR");

// --- GUIDs -------------------------------------------------------------------

inline constexpr EFI_GUID EfiSimpleFileSystemProtocolGuid = {
    0x964E5B22, 0x6459, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};
inline constexpr EFI_GUID EfiDevicePathProtocolGuid = {
    0x09576E91, 0x6D3F, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};
// Differs from the device path GUID above and the volume information GUID below only in the last
// digit of the first field (91, 92, 93). It names a record for GetInfo and SetInfo, not a protocol
// on a handle.
inline constexpr EFI_GUID EfiFileInfoGuid = {
    0x09576E92, 0x6D3F, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};
inline constexpr EFI_GUID EfiFileSystemInfoGuid = {
    0x09576E93, 0x6D3F, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};
inline constexpr EFI_GUID EfiPciIoProtocolGuid = {
    0x4CF5B200, 0x68B8, 0x4CA5, {0x9E, 0xEC, 0xB2, 0x3E, 0x3F, 0x50, 0x02, 0x9A}};
inline constexpr EFI_GUID EfiPciRootBridgeIoProtocolGuid = {
    0x2F707EBB, 0x4A1A, 0x11D4, {0x9A, 0x38, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
inline constexpr EFI_GUID EfiLoadedImageProtocolGuid = {
    0x5B1B31A1, 0x9562, 0x11D2, {0x8E, 0x3F, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};
inline constexpr EFI_GUID EfiStatusCodeRuntimeProtocolGuid = {
    0xD2B2B828, 0x0826, 0x48A7, {0xB3, 0xDF, 0x98, 0x3C, 0x00, 0x60, 0x24, 0xF0}};
// This and the next GUID name event groups. They go to CreateEventEx together with
// EVT_NOTIFY_SIGNAL, not with the special EVT_SIGNAL_ types, which it refuses when a group is
// given.
inline constexpr EFI_GUID EfiEventGroupExitBootServicesGuid = {
    0x27ABF055, 0xB1B8, 0x4C26, {0x80, 0x48, 0x74, 0x8F, 0x37, 0xBA, 0xA2, 0xDF}};
inline constexpr EFI_GUID EfiEventGroupVirtualAddressChangeGuid = {
    0x13FA7698, 0xC831, 0x49C7, {0x87, 0xEA, 0x8F, 0x43, 0xFC, 0xC2, 0x51, 0x96}};
// Identifies an entry of the system table's ConfigurationTable, so it is found by comparing
// VendorGuid and not through LocateProtocol.
inline constexpr EFI_GUID EfiDxeServicesTableGuid = {
    0x05AD34BA, 0x6F02, 0x4214, {0x95, 0x2E, 0x4D, 0xA0, 0x39, 0x8E, 0x2B, 0xB9}};

// The firmware's interfaces take non-const GUID pointers; the constants are
// const, so callers pass them through this.
inline EFI_GUID *GuidArgument(const EFI_GUID &Guid) { return const_cast<EFI_GUID *>(&Guid); }

// A GUID from its 16 bytes as stored: the first three fields little-endian.
constexpr EFI_GUID GuidFromBytes(const UINT8 (&Bytes)[sizeof(EFI_GUID)]) {
  // A UINT8 is promoted to int before a shift, so the top byte is cast first: 0x80 or more shifted
  // by 24 would not fit a signed int. The bytes 3F 70 1C 71 give 0x711C703F, and 85 C2 gives
  // 0xC285. The last eight bytes keep their order.
  return {static_cast<UINT32>(Bytes[0] | Bytes[1] << 8 | Bytes[2] << 16 | static_cast<UINT32>(Bytes[3]) << 24),
          static_cast<UINT16>(Bytes[4] | Bytes[5] << 8),
          static_cast<UINT16>(Bytes[6] | Bytes[7] << 8),
          {Bytes[8], Bytes[9], Bytes[10], Bytes[11], Bytes[12], Bytes[13], Bytes[14], Bytes[15]}};
}

// Compares all 16 bytes and returns at the first difference. That is exact because the fields, 4 +
// 2 + 2 + 8 bytes, leave no padding whose contents could differ between equal GUIDs.
inline bool SameGuid(const EFI_GUID &A, const EFI_GUID &B) {
  const UINT8 *X = reinterpret_cast<const UINT8 *>(&A);
  const UINT8 *Y = reinterpret_cast<const UINT8 *>(&B);
  for (UINTN I = 0; I < sizeof(EFI_GUID); ++I) {
    if (X[I] != Y[I]) return false;
  }
  return true;
}

// --- Boot services -----------------------------------------------------------

typedef VOID(EFIAPI *EFI_EVENT_NOTIFY)(EFI_EVENT Event, VOID *Context);

typedef EFI_TPL(EFIAPI *EFI_RAISE_TPL)(EFI_TPL NewTpl);
typedef VOID(EFIAPI *EFI_RESTORE_TPL)(EFI_TPL OldTpl);
typedef EFI_STATUS(EFIAPI *EFI_GET_MEMORY_MAP)(UINTN *MemoryMapSize, EFI_MEMORY_DESCRIPTOR *MemoryMap,
                                               UINTN *MapKey, UINTN *DescriptorSize,
                                               UINT32 *DescriptorVersion);
typedef EFI_STATUS(EFIAPI *EFI_ALLOCATE_POOL)(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID **Buffer);
typedef EFI_STATUS(EFIAPI *EFI_FREE_POOL)(VOID *Buffer);
typedef EFI_STATUS(EFIAPI *EFI_CREATE_EVENT)(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                             VOID *NotifyContext, EFI_EVENT *Event);
typedef EFI_STATUS(EFIAPI *EFI_SIGNAL_EVENT)(EFI_EVENT Event);
typedef EFI_STATUS(EFIAPI *EFI_CLOSE_EVENT)(EFI_EVENT Event);
typedef EFI_STATUS(EFIAPI *EFI_INSTALL_PROTOCOL_INTERFACE)(EFI_HANDLE *Handle, EFI_GUID *Protocol,
                                                           EFI_INTERFACE_TYPE InterfaceType,
                                                           VOID *Interface);
typedef EFI_STATUS(EFIAPI *EFI_UNINSTALL_PROTOCOL_INTERFACE)(EFI_HANDLE Handle, EFI_GUID *Protocol,
                                                             VOID *Interface);
typedef EFI_STATUS(EFIAPI *EFI_HANDLE_PROTOCOL)(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface);
typedef EFI_STATUS(EFIAPI *EFI_LOCATE_DEVICE_PATH)(EFI_GUID *Protocol, EFI_DEVICE_PATH_PROTOCOL **DevicePath,
                                                   EFI_HANDLE *Device);
typedef EFI_STATUS(EFIAPI *EFI_IMAGE_LOAD)(BOOLEAN BootPolicy, EFI_HANDLE ParentImageHandle,
                                           EFI_DEVICE_PATH_PROTOCOL *DevicePath, VOID *SourceBuffer,
                                           UINTN SourceSize, EFI_HANDLE *ImageHandle);
typedef EFI_STATUS(EFIAPI *EFI_IMAGE_START)(EFI_HANDLE ImageHandle, UINTN *ExitDataSize, CHAR16 **ExitData);
typedef EFI_STATUS(EFIAPI *EFI_EXIT_BOOT_SERVICES)(EFI_HANDLE ImageHandle, UINTN MapKey);
typedef EFI_STATUS(EFIAPI *EFI_STALL)(UINTN Microseconds);
typedef EFI_STATUS(EFIAPI *EFI_SET_WATCHDOG_TIMER)(UINTN Timeout, UINT64 WatchdogCode, UINTN DataSize,
                                                   CHAR16 *WatchdogData);
typedef EFI_STATUS(EFIAPI *EFI_CONNECT_CONTROLLER)(EFI_HANDLE ControllerHandle, EFI_HANDLE *DriverImageHandle,
                                                   EFI_DEVICE_PATH_PROTOCOL *RemainingDevicePath,
                                                   BOOLEAN Recursive);
typedef EFI_STATUS(EFIAPI *EFI_LOCATE_HANDLE_BUFFER)(EFI_LOCATE_SEARCH_TYPE SearchType, EFI_GUID *Protocol,
                                                     VOID *SearchKey, UINTN *NoHandles, EFI_HANDLE **Buffer);
typedef EFI_STATUS(EFIAPI *EFI_LOCATE_PROTOCOL)(EFI_GUID *Protocol, VOID *Registration, VOID **Interface);
typedef EFI_STATUS(EFIAPI *EFI_CREATE_EVENT_EX)(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                                const VOID *NotifyContext, const EFI_GUID *EventGroup,
                                                EFI_EVENT *Event);

struct EFI_BOOT_SERVICES {
  EFI_TABLE_HEADER Hdr;
  EFI_RAISE_TPL RaiseTPL;
  EFI_RESTORE_TPL RestoreTPL;
  VOID *AllocatePages;
  VOID *FreePages;
  EFI_GET_MEMORY_MAP GetMemoryMap;
  EFI_ALLOCATE_POOL AllocatePool;
  EFI_FREE_POOL FreePool;
  EFI_CREATE_EVENT CreateEvent;
  VOID *SetTimer;
  VOID *WaitForEvent;
  EFI_SIGNAL_EVENT SignalEvent;
  EFI_CLOSE_EVENT CloseEvent;
  VOID *CheckEvent;
  EFI_INSTALL_PROTOCOL_INTERFACE InstallProtocolInterface;
  VOID *ReinstallProtocolInterface;
  EFI_UNINSTALL_PROTOCOL_INTERFACE UninstallProtocolInterface;
  EFI_HANDLE_PROTOCOL HandleProtocol;
  // Holds a place in the layout; without it LocateDevicePath and every later slot would move down
  // by 8.
  VOID *Reserved;
  VOID *RegisterProtocolNotify;
  VOID *LocateHandle;
  EFI_LOCATE_DEVICE_PATH LocateDevicePath;
  VOID *InstallConfigurationTable;
  EFI_IMAGE_LOAD LoadImage;
  EFI_IMAGE_START StartImage;
  VOID *Exit;
  VOID *UnloadImage;
  EFI_EXIT_BOOT_SERVICES ExitBootServices;
  VOID *GetNextMonotonicCount;
  EFI_STALL Stall;
  EFI_SET_WATCHDOG_TIMER SetWatchdogTimer;
  EFI_CONNECT_CONTROLLER ConnectController;
  VOID *DisconnectController;
  VOID *OpenProtocol;
  VOID *CloseProtocol;
  VOID *OpenProtocolInformation;
  VOID *ProtocolsPerHandle;
  EFI_LOCATE_HANDLE_BUFFER LocateHandleBuffer;
  EFI_LOCATE_PROTOCOL LocateProtocol;
  VOID *InstallMultipleProtocolInterfaces;
  VOID *UninstallMultipleProtocolInterfaces;
  VOID *CalculateCrc32;
  VOID *CopyMem;
  VOID *SetMem;
  EFI_CREATE_EVENT_EX CreateEventEx;
};
static_assert(offsetof(EFI_BOOT_SERVICES, RaiseTPL) == 24, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, GetMemoryMap) == 56, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, AllocatePool) == 64, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, FreePool) == 72, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, CreateEvent) == 80, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, SignalEvent) == 104, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, CloseEvent) == 112, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, InstallProtocolInterface) == 128, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, UninstallProtocolInterface) == 144, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, HandleProtocol) == 152, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, LocateDevicePath) == 184, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, LoadImage) == 200, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, StartImage) == 208, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, ExitBootServices) == 232, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, Stall) == 248, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, SetWatchdogTimer) == 256, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, ConnectController) == 264, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, LocateHandleBuffer) == 312, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, LocateProtocol) == 320, "EFI_BOOT_SERVICES");
static_assert(offsetof(EFI_BOOT_SERVICES, CreateEventEx) == 368, "EFI_BOOT_SERVICES");
static_assert(sizeof(EFI_BOOT_SERVICES) == 376, "EFI_BOOT_SERVICES");

// --- Runtime services --------------------------------------------------------

typedef EFI_STATUS(EFIAPI *EFI_GET_TIME)(EFI_TIME *Time, EFI_TIME_CAPABILITIES *Capabilities);
// Works once, after boot services have ended. It signals the virtual address change event, during
// which the notified drivers convert their pointers.
typedef EFI_STATUS(EFIAPI *EFI_SET_VIRTUAL_ADDRESS_MAP)(UINTN MemoryMapSize, UINTN DescriptorSize,
                                                        UINT32 DescriptorVersion,
                                                        EFI_MEMORY_DESCRIPTOR *VirtualMap);
// Takes the address of a pointer and rewrites that pointer in place. It is usable only while the
// virtual address change is being notified, and converting the same pointer twice spoils it.
typedef EFI_STATUS(EFIAPI *EFI_CONVERT_POINTER)(UINTN DebugDisposition, VOID **Address);
// *DataSize is the buffer's size going in and the variable's size coming out, also with
// EFI_BUFFER_TOO_SMALL. Attributes may be null when they are not wanted.
typedef EFI_STATUS(EFIAPI *EFI_GET_VARIABLE)(CHAR16 *VariableName, EFI_GUID *VendorGuid, UINT32 *Attributes,
                                             UINTN *DataSize, VOID *Data);
// A DataSize of 0 deletes the variable. Rewriting an existing one with different attributes fails,
// so every writer has to use the same set.
typedef EFI_STATUS(EFIAPI *EFI_SET_VARIABLE)(CHAR16 *VariableName, EFI_GUID *VendorGuid, UINT32 Attributes,
                                             UINTN DataSize, VOID *Data);
// Does not return, so anything that must survive has to be stored before the call.
typedef VOID(EFIAPI *EFI_RESET_SYSTEM)(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                                       VOID *ResetData);

// Unlike boot services, this table remains usable after ExitBootServices. Once addressing turns
// virtual, a saved pointer to it is good only if it was converted.
struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;
  EFI_GET_TIME GetTime;
  VOID *SetTime;
  VOID *GetWakeupTime;
  VOID *SetWakeupTime;
  EFI_SET_VIRTUAL_ADDRESS_MAP SetVirtualAddressMap;
  EFI_CONVERT_POINTER ConvertPointer;
  EFI_GET_VARIABLE GetVariable;
  VOID *GetNextVariableName;
  EFI_SET_VARIABLE SetVariable;
  VOID *GetNextHighMonotonicCount;
  EFI_RESET_SYSTEM ResetSystem;
  VOID *UpdateCapsule;
  VOID *QueryCapsuleCapabilities;
  VOID *QueryVariableInfo;
};
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetTime) == 24, "EFI_RUNTIME_SERVICES");
static_assert(offsetof(EFI_RUNTIME_SERVICES, SetVirtualAddressMap) == 56, "EFI_RUNTIME_SERVICES");
static_assert(offsetof(EFI_RUNTIME_SERVICES, ConvertPointer) == 64, "EFI_RUNTIME_SERVICES");
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetVariable) == 72, "EFI_RUNTIME_SERVICES");
static_assert(offsetof(EFI_RUNTIME_SERVICES, SetVariable) == 88, "EFI_RUNTIME_SERVICES");
static_assert(offsetof(EFI_RUNTIME_SERVICES, ResetSystem) == 104, "EFI_RUNTIME_SERVICES");
static_assert(sizeof(EFI_RUNTIME_SERVICES) == 136, "EFI_RUNTIME_SERVICES");

// --- DXE services (PI) -------------------------------------------------------

typedef EFI_STATUS(EFIAPI *EFI_DISPATCH)();

struct EFI_DXE_SERVICES {
  EFI_TABLE_HEADER Hdr;
  VOID *AddMemorySpace;
  VOID *AllocateMemorySpace;
  VOID *FreeMemorySpace;
  VOID *RemoveMemorySpace;
  VOID *GetMemorySpaceDescriptor;
  VOID *SetMemorySpaceAttributes;
  VOID *GetMemorySpaceMap;
  VOID *AddIoSpace;
  VOID *AllocateIoSpace;
  VOID *FreeIoSpace;
  VOID *RemoveIoSpace;
  VOID *GetIoSpaceDescriptor;
  VOID *GetIoSpaceMap;
  // Thirteen slots precede it, so it lies at 24 + 13 * 8 = 128. It starts drivers that have become
  // ready to run, and EFI_NOT_FOUND just means that none was started.
  EFI_DISPATCH Dispatch;
  VOID *Schedule;
  VOID *Trust;
  VOID *ProcessFirmwareVolume;
  VOID *SetMemorySpaceCapabilities;
};
static_assert(offsetof(EFI_DXE_SERVICES, Dispatch) == 128, "EFI_DXE_SERVICES");
static_assert(sizeof(EFI_DXE_SERVICES) == 168, "EFI_DXE_SERVICES");

// --- System table ------------------------------------------------------------

struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  // What it points to depends on VendorGuid, so the GUID must match before the pointer is cast.
  VOID *VendorTable;
};
static_assert(sizeof(EFI_CONFIGURATION_TABLE) == 24, "EFI_CONFIGURATION_TABLE");

struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  CHAR16 *FirmwareVendor;
  // Padded to 8 bytes, which puts ConsoleInHandle at 40 and ConOut at 64.
  UINT32 FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  VOID *ConIn;
  EFI_HANDLE ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut;
  EFI_HANDLE StandardErrorHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *StdErr;
  EFI_RUNTIME_SERVICES *RuntimeServices;
  // The firmware clears this field when boot services end, but not copies of the pointer held
  // elsewhere, so a non-null copy does not prove that the services still exist.
  EFI_BOOT_SERVICES *BootServices;
  // The only bound on ConfigurationTable, which has no end marker. The count can grow as drivers
  // install tables, so an entry absent early may appear later.
  UINTN NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE *ConfigurationTable;
};
static_assert(offsetof(EFI_SYSTEM_TABLE, ConOut) == 64, "EFI_SYSTEM_TABLE");
static_assert(offsetof(EFI_SYSTEM_TABLE, RuntimeServices) == 88, "EFI_SYSTEM_TABLE");
static_assert(offsetof(EFI_SYSTEM_TABLE, BootServices) == 96, "EFI_SYSTEM_TABLE");
static_assert(offsetof(EFI_SYSTEM_TABLE, NumberOfTableEntries) == 104, "EFI_SYSTEM_TABLE");
static_assert(offsetof(EFI_SYSTEM_TABLE, ConfigurationTable) == 112, "EFI_SYSTEM_TABLE");
static_assert(sizeof(EFI_SYSTEM_TABLE) == 120, "EFI_SYSTEM_TABLE");

// The firmware calls this for drivers and applications alike. A driver that returns an error is
// unloaded, so it must leave behind no events or protocols that point into its image.
typedef EFI_STATUS(EFIAPI *EFI_IMAGE_ENTRY_POINT)(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

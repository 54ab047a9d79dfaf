// SPDX-License-Identifier: BSD-2-Clause
// Base UEFI types, status values, GUID, time and the calling convention.
// Written from the UEFI 2.x specification's definitions.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

// Gives the rest of the driver the integer widths, status codes, calling convention and binary
// records it shares with UEFI firmware. Values and layouts here are an interface to separately
// built code, so the static_asserts stop the build when a checked size or offset moves. A firmware
// function reports through EFI_STATUS, which callers test with EFI_ERROR. Functions called across
// that boundary carry EFIAPI, and variadic ones walk their arguments with the matching VA_ macros.
typedef uint8_t UINT8;
typedef uint16_t UINT16;
typedef uint32_t UINT32;
typedef uint64_t UINT64;
typedef int8_t INT8;
typedef int16_t INT16;
typedef int32_t INT32;
typedef int64_t INT64;
// Fixed at 64 bits because both supported targets are 64-bit; any other architecture stops at the
// #error below.
typedef uint64_t UINTN;
typedef int64_t INTN;
// One byte wide rather than bool, so converting a wider value keeps only its low 8 bits: 0x100
// becomes 0.
typedef uint8_t BOOLEAN;
typedef char CHAR8;
typedef char16_t CHAR16;
typedef void VOID;

typedef UINTN EFI_STATUS;
typedef VOID *EFI_HANDLE;
typedef VOID *EFI_EVENT;
typedef UINTN EFI_TPL;
typedef UINT64 EFI_PHYSICAL_ADDRESS;
typedef UINT64 EFI_VIRTUAL_ADDRESS;

constexpr BOOLEAN TRUE = 1;
constexpr BOOLEAN FALSE = 0;

// The calling convention of firmware entry points. On x86-64 it is the
// Microsoft x64 convention, on the host too, so host tests call through the
// same convention as the firmware does; on AArch64 it is the platform's own.
// Variadic EFIAPI functions read their arguments as 64-bit slots.
#if defined(__x86_64__)
#define EFIAPI __attribute__((ms_abi))
// An ms_abi function lays out variadic arguments differently from the host's System V va_list, so
// it needs this list type and the matching builtins.
typedef __builtin_ms_va_list VA_LIST;
#define VA_START(List, Last) __builtin_ms_va_start(List, Last)
#define VA_END(List) __builtin_ms_va_end(List)
#define VA_COPY(Dest, Src) __builtin_ms_va_copy(Dest, Src)
#elif defined(__aarch64__)
#define EFIAPI
typedef va_list VA_LIST;
#define VA_START(List, Last) va_start(List, Last)
#define VA_END(List) va_end(List)
#define VA_COPY(Dest, Src) va_copy(Dest, Src)
#else
#error "UEFI targets of this driver: x86-64 and AArch64"
#endif
// Works on either list type. Ask for 64-bit types: a UINT8 or UINT16 argument is promoted to int
// when passed, so naming the narrow type here is undefined.
#define VA_ARG(List, Type) __builtin_va_arg(List, Type)

// Status values: errors have the top bit set, warnings are small positive values.
constexpr EFI_STATUS EfiErrorBit = 0x8000000000000000ULL;
// EfiError(14) gives 0x800000000000000E, the value of EFI_NOT_FOUND.
constexpr EFI_STATUS EfiError(UINT64 Code) { return EfiErrorBit | Code; }
// Looks at the top bit alone, so a warning such as EFI_WARN_DELETE_FAILURE (2) is not an error;
// code that needs full success must compare with EFI_SUCCESS.
constexpr bool EFI_ERROR(EFI_STATUS Status) { return (Status & EfiErrorBit) != 0; }

constexpr EFI_STATUS EFI_SUCCESS = 0;
constexpr EFI_STATUS EFI_WARN_UNKNOWN_GLYPH = 1;
constexpr EFI_STATUS EFI_WARN_DELETE_FAILURE = 2;
constexpr EFI_STATUS EFI_WARN_WRITE_FAILURE = 3;
constexpr EFI_STATUS EFI_WARN_BUFFER_TOO_SMALL = 4;
constexpr EFI_STATUS EFI_WARN_STALE_DATA = 5;
constexpr EFI_STATUS EFI_LOAD_ERROR = EfiError(1);
constexpr EFI_STATUS EFI_INVALID_PARAMETER = EfiError(2);
constexpr EFI_STATUS EFI_UNSUPPORTED = EfiError(3);
constexpr EFI_STATUS EFI_BAD_BUFFER_SIZE = EfiError(4);
constexpr EFI_STATUS EFI_BUFFER_TOO_SMALL = EfiError(5);
constexpr EFI_STATUS EFI_NOT_READY = EfiError(6);
constexpr EFI_STATUS EFI_DEVICE_ERROR = EfiError(7);
constexpr EFI_STATUS EFI_WRITE_PROTECTED = EfiError(8);
constexpr EFI_STATUS EFI_OUT_OF_RESOURCES = EfiError(9);
constexpr EFI_STATUS EFI_VOLUME_CORRUPTED = EfiError(10);
constexpr EFI_STATUS EFI_VOLUME_FULL = EfiError(11);
constexpr EFI_STATUS EFI_NO_MEDIA = EfiError(12);
constexpr EFI_STATUS EFI_MEDIA_CHANGED = EfiError(13);
constexpr EFI_STATUS EFI_NOT_FOUND = EfiError(14);
constexpr EFI_STATUS EFI_ACCESS_DENIED = EfiError(15);
constexpr EFI_STATUS EFI_NO_RESPONSE = EfiError(16);
constexpr EFI_STATUS EFI_NO_MAPPING = EfiError(17);
constexpr EFI_STATUS EFI_TIMEOUT = EfiError(18);
constexpr EFI_STATUS EFI_NOT_STARTED = EfiError(19);
constexpr EFI_STATUS EFI_ALREADY_STARTED = EfiError(20);
constexpr EFI_STATUS EFI_ABORTED = EfiError(21);
constexpr EFI_STATUS EFI_ICMP_ERROR = EfiError(22);
constexpr EFI_STATUS EFI_TFTP_ERROR = EfiError(23);
constexpr EFI_STATUS EFI_PROTOCOL_ERROR = EfiError(24);
constexpr EFI_STATUS EFI_INCOMPATIBLE_VERSION = EfiError(25);
constexpr EFI_STATUS EFI_SECURITY_VIOLATION = EfiError(26);
constexpr EFI_STATUS EFI_CRC_ERROR = EfiError(27);
constexpr EFI_STATUS EFI_END_OF_MEDIA = EfiError(28);
constexpr EFI_STATUS EFI_END_OF_FILE = EfiError(31);
constexpr EFI_STATUS EFI_INVALID_LANGUAGE = EfiError(32);
constexpr EFI_STATUS EFI_COMPROMISED_DATA = EfiError(33);

// The first three fields are integers in native byte order and Data4 is plain bytes; on a
// little-endian target a Data1 of 0x01020304 lies in memory as 04 03 02 01.
struct EFI_GUID {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];
};
static_assert(sizeof(EFI_GUID) == 16, "EFI_GUID");

struct EFI_TIME {
  UINT16 Year;
  UINT8 Month;
  UINT8 Day;
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
  // The fields before it take 7 bytes, so this one brings Nanosecond to offset 8.
  UINT8 Pad1;
  UINT32 Nanosecond;
  INT16 TimeZone;
  UINT8 Daylight;
  UINT8 Pad2;
};
static_assert(sizeof(EFI_TIME) == 16, "EFI_TIME");
static_assert(offsetof(EFI_TIME, Hour) == 4 && offsetof(EFI_TIME, Second) == 6, "EFI_TIME");
static_assert(offsetof(EFI_TIME, Nanosecond) == 8 && offsetof(EFI_TIME, TimeZone) == 12, "EFI_TIME");

struct EFI_TIME_CAPABILITIES {
  UINT32 Resolution;
  UINT32 Accuracy;
  BOOLEAN SetsToZero;
};

struct EFI_TABLE_HEADER {
  UINT64 Signature;
  UINT32 Revision;
  UINT32 HeaderSize;
  UINT32 CRC32;
  UINT32 Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24, "EFI_TABLE_HEADER");

struct EFI_CAPSULE_HEADER {
  EFI_GUID CapsuleGuid;
  UINT32 HeaderSize;
  UINT32 Flags;
  UINT32 CapsuleImageSize;
};
static_assert(sizeof(EFI_CAPSULE_HEADER) == 28, "EFI_CAPSULE_HEADER");
static_assert(offsetof(EFI_CAPSULE_HEADER, CapsuleImageSize) == 24, "EFI_CAPSULE_HEADER");

// Memory types used by the driver and the simulator.
enum EFI_MEMORY_TYPE : UINT32 {
  // Counts up from 0, and the position is the value: EfiConventionalMemory is 7 and
  // EfiMaxMemoryType 16. Inserting or reordering an entry changes what firmware is told.
  EfiReservedMemoryType,
  EfiLoaderCode,
  EfiLoaderData,
  EfiBootServicesCode,
  EfiBootServicesData,
  EfiRuntimeServicesCode,
  EfiRuntimeServicesData,
  EfiConventionalMemory,
  EfiUnusableMemory,
  EfiACPIReclaimMemory,
  EfiACPIMemoryNVS,
  EfiMemoryMappedIO,
  EfiMemoryMappedIOPortSpace,
  EfiPalCode,
  EfiPersistentMemory,
  EfiUnacceptedMemoryType,
  EfiMaxMemoryType
};
static_assert(sizeof(EFI_MEMORY_TYPE) == 4, "EFI_MEMORY_TYPE");

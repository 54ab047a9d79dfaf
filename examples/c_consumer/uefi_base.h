/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * The UEFI base types this consumer builds on, written from the UEFI
 * specification's definitions for x86-64 and AArch64, which agree but for the
 * calling convention. A platform has a header of its own that defines these
 * names; capsule_file_store/protocol.h follows it.
 * Valid C99 and later, and C++.
 */
#ifndef C_CONSUMER_UEFI_BASE_H
#define C_CONSUMER_UEFI_BASE_H

#include <stdint.h>

typedef uint8_t UINT8;
typedef uint16_t UINT16;
typedef uint32_t UINT32;
typedef uint64_t UINT64;
typedef int32_t INT32;
typedef uint64_t UINTN;
typedef uint8_t BOOLEAN;
typedef uint16_t CHAR16;
typedef void VOID;

#define TRUE ((BOOLEAN)1)
#define FALSE ((BOOLEAN)0)

typedef UINTN EFI_STATUS;
typedef VOID *EFI_HANDLE;

/* Firmware entry points take the Microsoft x64 convention on x86-64 and the
 * processor's own on AArch64. */
#if defined(__x86_64__)
#define EFIAPI __attribute__((ms_abi))
#elif defined(__aarch64__)
#define EFIAPI
#else
#error "this consumer is written for x86-64 and AArch64 firmware"
#endif

#define EFI_ERROR_BIT 0x8000000000000000ULL
#define EFI_ERROR(Status) (((Status) & EFI_ERROR_BIT) != 0)
#define EFI_SUCCESS 0ULL
#define EFI_INVALID_PARAMETER (EFI_ERROR_BIT | 2)
#define EFI_UNSUPPORTED (EFI_ERROR_BIT | 3)
#define EFI_BAD_BUFFER_SIZE (EFI_ERROR_BIT | 4)
#define EFI_BUFFER_TOO_SMALL (EFI_ERROR_BIT | 5)
#define EFI_OUT_OF_RESOURCES (EFI_ERROR_BIT | 9)
#define EFI_INCOMPATIBLE_VERSION (EFI_ERROR_BIT | 25)
#define EFI_COMPROMISED_DATA (EFI_ERROR_BIT | 33)

typedef struct {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];
} EFI_GUID;

typedef struct {
  EFI_GUID CapsuleGuid;
  UINT32 HeaderSize;
  UINT32 Flags;
  UINT32 CapsuleImageSize;
} EFI_CAPSULE_HEADER;

#endif

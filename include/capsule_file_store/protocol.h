/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * CapsuleFileStoreProtocol: the interface that CapsuleFileStore.efi
 * publishes, for platform code that keeps firmware-update capsules in a file
 * on a disk volume across a reset.
 *
 * This header follows the consumer's UEFI base header: include that first.
 * It uses the UEFI base type names UINT64, INT32, UINTN, EFI_STATUS,
 * EFI_GUID, EFI_CAPSULE_HEADER and EFIAPI, defines none of them and includes
 * nothing. Valid C99, C11 and C++.
 *
 * The byte layouts of the capsule file and the hand-off variables are in
 * capsule_file_store/formats.h.
 */
#ifndef CAPSULE_FILE_STORE_PROTOCOL_H
#define CAPSULE_FILE_STORE_PROTOCOL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Initialisers for an EFI_GUID; one file of the consumer defines each
 * variable, for example EFI_GUID CapsuleFileStoreProtocolGuid =
 * CAPSULE_FILE_STORE_PROTOCOL_GUID; */
#define CAPSULE_FILE_STORE_PROTOCOL_GUID \
  {0x1C2B04A1, 0x2C42, 0x4D3B, {0xD0, 0x80, 0x6A, 0x65, 0x33, 0x50, 0x05, 0xE4}}
/* The platform's enabler: installed on any handle before RequestEnable. Only
 * its presence is tested; its interface is never read. */
#define ENABLER_PROTOCOL_GUID \
  {0x0B7646A4, 0x6B44, 0x4332, {0x85, 0x88, 0xC8, 0x99, 0x81, 0x17, 0xF2, 0xEF}}

extern EFI_GUID CapsuleFileStoreProtocolGuid;
extern EFI_GUID EnablerProtocolGuid;

/* The value of Revision for the interface this header describes: the six
 * operations in this slot order, with these request codes. A consumer checks
 * it before calling through the slots. */
enum { CapsuleFileStoreRevision = 0x1004 };

/* Request codes, the Code argument of Request. Codes 4 and 7 act as
 * RequestQueryFile; every other code succeeds and does nothing. */
enum {
  RequestEnable = 0,       /* enable the service when the enabler protocol is present */
  RequestLocateStored = 1, /* after the reset: use up the hand-off record, find its file */
  RequestQueryFile = 2,    /* EFI_SUCCESS while a capsule file is open */
  RequestPrepareNew = 3,   /* before the reset: pick a volume, create the time-named file */
  RequestQueryEnabled = 8, /* EFI_SUCCESS once enabled */
  RequestCommit = 9        /* write the hand-off record for the file saved */
};

typedef struct CapsuleFileStoreProtocol CapsuleFileStoreProtocol;

/* Every operation takes the interface first. Once boot services have ended or
 * the firmware has switched to virtual addressing, every one returns
 * EFI_UNSUPPORTED. */
typedef EFI_STATUS(EFIAPI *CAPSULE_FILE_STORE_REQUEST)(CapsuleFileStoreProtocol *This, INT32 Code,
                                                       UINT64 Argument1, UINT64 Argument2);
typedef EFI_STATUS(EFIAPI *CAPSULE_FILE_STORE_IS_USABLE)(CapsuleFileStoreProtocol *This);
typedef EFI_STATUS(EFIAPI *CAPSULE_FILE_STORE_GET_FREE_SPACE)(CapsuleFileStoreProtocol *This, UINT64 Argument1,
                                                              UINT64 Argument2, UINT64 *FreeSpace);
/* *CapsuleCount: in, the entries of CapsuleList; out, the capsules in the
 * file. The entries point into the service's boot-services pool copy of the
 * file: valid until boot services end, never to be freed. */
typedef EFI_STATUS(EFIAPI *CAPSULE_FILE_STORE_LOAD_CAPSULES)(CapsuleFileStoreProtocol *This,
                                                             EFI_CAPSULE_HEADER **CapsuleList,
                                                             UINTN *CapsuleCount);
typedef EFI_STATUS(EFIAPI *CAPSULE_FILE_STORE_SAVE_CAPSULES)(CapsuleFileStoreProtocol *This,
                                                             EFI_CAPSULE_HEADER **CapsuleList,
                                                             UINTN CapsuleCount);
typedef EFI_STATUS(EFIAPI *CAPSULE_FILE_STORE_DELETE_FILE)(CapsuleFileStoreProtocol *This);

/* Argument1 and Argument2 of Request and GetFreeSpace are not read. */
struct CapsuleFileStoreProtocol {
  UINT64 Revision;
  CAPSULE_FILE_STORE_REQUEST Request;
  CAPSULE_FILE_STORE_IS_USABLE IsUsable;
  CAPSULE_FILE_STORE_GET_FREE_SPACE GetFreeSpace;
  CAPSULE_FILE_STORE_LOAD_CAPSULES LoadCapsules;
  CAPSULE_FILE_STORE_SAVE_CAPSULES SaveCapsules;
  CAPSULE_FILE_STORE_DELETE_FILE DeleteCapsuleFile;
};

#ifdef __cplusplus
}
#endif

#endif

// SPDX-License-Identifier: BSD-2-Clause
// The six operations of CapsuleFileStoreProtocol, in slot order. Each returns
// EFI_UNSUPPORTED once boot services have ended or the firmware has switched
// to virtual addressing; GetFreeSpace, LoadCapsules and SaveCapsules also
// while no volume has been selected.
#pragma once

#include "service/capsule_file_store.h"

// Boot services are gone once they have ended or the firmware has switched to
// virtual addressing; every operation refuses from then on.
bool ServiceRefuses(const CapsuleFileStoreInstance *Instance);

EFI_STATUS EFIAPI Request(CapsuleFileStoreProtocol *This, INT32 Code, UINT64 Argument1, UINT64 Argument2);
EFI_STATUS EFIAPI IsUsable(CapsuleFileStoreProtocol *This);
// Writes the selected volume's free bytes to *FreeSpace.
//   EFI_SUCCESS, EFI_INVALID_PARAMETER (null FreeSpace), EFI_OUT_OF_RESOURCES,
//   EFI_DEVICE_ERROR (the information query misbehaved or answered short),
//   other (the failing volume or information status)
EFI_STATUS EFIAPI GetFreeSpace(CapsuleFileStoreProtocol *This, UINT64 Argument1, UINT64 Argument2,
                               UINT64 *FreeSpace);
// Reads the capsule file and lists the capsules in it; the layout is checked
// whole before *CapsuleCount or the list is written.
//   EFI_SUCCESS            *CapsuleCount capsules listed
//   EFI_INVALID_PARAMETER  a null pointer
//   EFI_OUT_OF_RESOURCES   the list is too small (*CapsuleCount says how many
//                          are needed) or no memory for the file
//   EFI_VOLUME_CORRUPTED   a header or capsule lies outside the file; the file
//                          stays open so it can be deleted
//   EFI_DEVICE_ERROR       unreadable file information, or a short read
//   other                  the failing volume, open or read status
EFI_STATUS EFIAPI LoadCapsules(CapsuleFileStoreProtocol *This, EFI_CAPSULE_HEADER **CapsuleList,
                               UINTN *CapsuleCount);
// Combines the capsules into one image and writes it to the capsule file. A
// committed hand-off record that names the file is deleted first, so a reset
// before the next commit finds no record rather than uncommitted capsules.
//   EFI_SUCCESS            written and flushed; the file stays open
//   EFI_INVALID_PARAMETER  no capsules, more than 255, a null list or entry, or
//                          a capsule smaller than its header; nothing changed
//   EFI_OUT_OF_RESOURCES   no memory for the image
//   EFI_DEVICE_ERROR       the file's information was unreadable, or a write
//                          stored fewer bytes than asked
//   other                  the failing record deletion, volume, open, write
//                          or flush status; a failed write deletes the file
EFI_STATUS EFIAPI SaveCapsules(CapsuleFileStoreProtocol *This, EFI_CAPSULE_HEADER **CapsuleList,
                               UINTN CapsuleCount);
// Deletes the open capsule file: Delete's status (EFI_SUCCESS or
// EFI_WARN_DELETE_FAILURE); EFI_UNSUPPORTED when no file is open.
EFI_STATUS EFIAPI DeleteCapsuleFile(CapsuleFileStoreProtocol *This);

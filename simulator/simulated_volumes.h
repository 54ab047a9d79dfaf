// SPDX-License-Identifier: BSD-2-Clause
// Volumes holding files in their root directory. Each volume is a handle with
// EFI_SIMPLE_FILE_SYSTEM_PROTOCOL and EFI_DEVICE_PATH_PROTOCOL; its files and
// settings survive Reset(), its open file handles do not.
//
// File handles are real EFI_FILE_PROTOCOL objects with the function table
// first; the functions find their object from This. A closed handle's object
// is freed, so a driver that still reads through it is caught by
// AddressSanitizer, and a call that passes it is logged as a fault.
//
// File names are UCS-2, compared exactly; one leading backslash is optional,
// as FAT drivers accept "\NAME" from the root. Subdirectories are not
// simulated: a name with a further backslash is not found, and reading a
// directory's entries is unsupported.
//
// Faults are armed per volume and operation for the k-th call from now. A
// failing Read or Write transfers nothing and reports 0 bytes; a failing
// Delete or Close still closes the handle, since those always do. Every call
// counts toward a power loss (power_loss.h).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uefi_services.h"
#include "simulator/fault_plan.h"
#include "simulator/handle_database.h"

enum class FileOperation { OpenVolume, Open, Read, Write, Flush, GetInfo, Delete, Close, Count };

class SimulatedVolumes;
class OpenFile;

class SimulatedVolume {
 public:
  static constexpr UINT64 DefaultFreeSpace = 0x10000000;
  static constexpr UINT64 VolumeSize = 0x40000000;
  static constexpr UINT32 BlockSize = 512;

  SimulatedVolume(SimulatedVolumes &Owner, std::vector<UINT8> DevicePathBytes);
  SimulatedVolume(const SimulatedVolume &) = delete;
  SimulatedVolume &operator=(const SimulatedVolume &) = delete;

  EFI_HANDLE Handle() const { return InstalledOn; }
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Interface() { return &VolumeInterface.Protocol; }
  // Null for a volume made without device path bytes.
  EFI_DEVICE_PATH_PROTOCOL *DevicePath();

  void PutFile(const std::u16string &Name, std::vector<UINT8> Bytes);
  void RemoveFile(const std::u16string &Name) { Files.erase(Normalized(Name)); }
  const std::vector<UINT8> *File(const std::u16string &Name) const;  // null when absent
  std::vector<std::u16string> FileNames() const;                       // without the backslash
  void SetReadOnly(bool ReadOnly) { IsReadOnly = ReadOnly; }
  bool ReadOnly() const { return IsReadOnly; }
  void SetFreeSpace(UINT64 Bytes) { FreeSpace = Bytes; }

  // What a Read of 0 bytes into a null buffer gets: nothing read and
  // EFI_SUCCESS (the default), or EFI_INVALID_PARAMETER, as some firmware
  // answers a null buffer whatever the size. A setting of the volume, like
  // its files.
  enum class NullReadAnswer { Success, InvalidParameter };
  void AnswerNullRead(NullReadAnswer Answer) { NullRead = Answer; }

  // The Call-th call of Operation from now fails with Status.
  void Fail(FileOperation Operation, UINTN Call, EFI_STATUS Status);
  // The Call-th Read or Write from now transfers at most Bytes and succeeds.
  void Shorten(FileOperation Operation, UINTN Call, UINTN Bytes);
  UINTN Calls(FileOperation Operation) const;
  UINTN OpenFileCount() const;

 private:
  friend class SimulatedVolumes;
  friend class OpenFile;

  struct VolumeInterfaceBlock {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL Protocol;  // first: This leads back to the block
    SimulatedVolume *Volume;
  };

  static EFI_STATUS EFIAPI OpenVolumeCall(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *This, EFI_FILE_PROTOCOL **Root);
  static std::u16string Normalized(const std::u16string &Name);
  // Counts a call of Operation: the armed status, or EFI_SUCCESS.
  EFI_STATUS Count(FileOperation Operation);
  // The transfer limit armed for the call just counted; Requested otherwise.
  UINTN TransferLimit(FileOperation Operation, UINTN Requested);
  void InstallOn(HandleDatabase &Handles);
  void ForgetRunState();

  SimulatedVolumes &Owner;
  VolumeInterfaceBlock VolumeInterface;
  std::vector<UINT8> PathBytes;
  EFI_HANDLE InstalledOn = nullptr;
  std::map<std::u16string, std::vector<UINT8>> Files;
  bool IsReadOnly = false;
  UINT64 FreeSpace = DefaultFreeSpace;
  NullReadAnswer NullRead = NullReadAnswer::Success;
  FaultPlan Plans[static_cast<UINTN>(FileOperation::Count)];
  std::map<UINTN, UINTN> ShortReads;   // call number -> bytes
  std::map<UINTN, UINTN> ShortWrites;  // call number -> bytes
};

class SimulatedVolumes {
 public:
  explicit SimulatedVolumes(HandleDatabase &Handles);
  SimulatedVolumes(const SimulatedVolumes &) = delete;
  SimulatedVolumes &operator=(const SimulatedVolumes &) = delete;
  ~SimulatedVolumes();

  static SimulatedVolumes *Active();

  // A new volume on a new handle, at the end of the handle order. Empty
  // device path bytes install no EFI_DEVICE_PATH_PROTOCOL.
  SimulatedVolume &Add(std::vector<UINT8> DevicePathBytes);
  SimulatedVolume &operator[](UINTN Index) { return *Volumes.at(Index); }
  UINTN Count() const { return Volumes.size(); }

  UINTN OpenFileCount() const { return Open.size(); }
  bool IsOpen(const EFI_FILE_PROTOCOL *File) const;
  // Calls through unknown or closed handles, one line each.
  const std::vector<std::string> &Faults() const { return FaultLog; }

  // What a platform reset leaves: the volumes with their files and settings,
  // installed again on new handles (the handle database has been cleared).
  void AfterReset();

  // Used by the protocol functions.
  SimulatedVolume *VolumeOf(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *This);
  OpenFile *FileOf(EFI_FILE_PROTOCOL *This, const char *Operation);
  EFI_FILE_PROTOCOL *OpenHandle(SimulatedVolume &Volume, bool IsRoot, const std::u16string &Name, UINT64 Mode);
  void CloseHandle(OpenFile *File);

 private:
  friend class SimulatedVolume;

  HandleDatabase &Handles;
  std::vector<std::unique_ptr<SimulatedVolume>> Volumes;
  std::vector<std::unique_ptr<OpenFile>> Open;
  std::vector<std::string> FaultLog;
};

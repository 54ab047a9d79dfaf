// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/simulated_volumes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "simulator/firmware_simulator.h"

namespace {

// Simulates volumes with a flat set of files held in memory. OpenVolumeCall finds the volume by
// its protocol pointer and returns a root handle; Open on that root makes file handles, and each
// protocol function looks its handle up in the shared list of open handles before it uses it. An
// operation then passes through Volume.Count, which asks the power and the fault plan, before it
// acts on Files. SimulatedVolumes owns the handles, which disappear on close, delete or reset;
// AfterReset keeps the files and installs the volumes anew.
constexpr UINT64 ModeRead = EFI_FILE_MODE_READ;
constexpr UINT64 ModeReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
constexpr UINT64 ModeCreate = EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;

UINTN Index(FileOperation Operation) { return static_cast<UINTN>(Operation); }

}  // namespace

// One open file or root directory handle.
class OpenFile {
 public:
  OpenFile(SimulatedVolume &Volume, bool IsRoot, const std::u16string &Name, UINT64 Mode);

  EFI_FILE_PROTOCOL *Protocol() { return &Block.Protocol; }

  SimulatedVolume &Volume;

 private:
  struct FileInterfaceBlock {
    EFI_FILE_PROTOCOL Protocol;  // first: This leads back to the block
    OpenFile *File;
  };

  static OpenFile *Of(EFI_FILE_PROTOCOL *This, const char *Operation);
  static EFI_STATUS EFIAPI OpenCall(EFI_FILE_PROTOCOL *This, EFI_FILE_PROTOCOL **NewHandle, CHAR16 *FileName,
                                    UINT64 OpenMode, UINT64 Attributes);
  static EFI_STATUS EFIAPI CloseCall(EFI_FILE_PROTOCOL *This);
  static EFI_STATUS EFIAPI DeleteCall(EFI_FILE_PROTOCOL *This);
  static EFI_STATUS EFIAPI ReadCall(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer);
  static EFI_STATUS EFIAPI WriteCall(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer);
  static EFI_STATUS EFIAPI GetInfoCall(EFI_FILE_PROTOCOL *This, EFI_GUID *InformationType, UINTN *BufferSize,
                                       VOID *Buffer);
  static EFI_STATUS EFIAPI FlushCall(EFI_FILE_PROTOCOL *This);

  EFI_STATUS Open(EFI_FILE_PROTOCOL **NewHandle, CHAR16 *FileName, UINT64 OpenMode);
  EFI_STATUS Read(UINTN *BufferSize, VOID *Buffer);
  EFI_STATUS Write(UINTN *BufferSize, VOID *Buffer);
  EFI_STATUS GetInfo(EFI_GUID *InformationType, UINTN *BufferSize, VOID *Buffer);
  EFI_STATUS FileInfo(UINTN *BufferSize, VOID *Buffer);
  EFI_STATUS SystemInfo(UINTN *BufferSize, VOID *Buffer);
  EFI_STATUS Flush();
  EFI_STATUS Delete();
  EFI_STATUS Close();
  std::vector<UINT8> *Data();  // null for the root, or for a file deleted through another handle

  FileInterfaceBlock Block;
  bool IsRoot;
  // The normalized key into the volume's Files; empty for the root.
  std::u16string Name;
  // One of the three mode constants, fixed at opening; Write, Flush and Delete check its write
  // bit.
  UINT64 Mode;
  UINT64 Position = 0;
};

// --- Volume ------------------------------------------------------------------

SimulatedVolume::SimulatedVolume(SimulatedVolumes &Owner, std::vector<UINT8> DevicePathBytes)
    : Owner(Owner), PathBytes(std::move(DevicePathBytes)) {
  VolumeInterface.Protocol = {0x00010000, OpenVolumeCall};
  VolumeInterface.Volume = this;
}

EFI_DEVICE_PATH_PROTOCOL *SimulatedVolume::DevicePath() {
  return PathBytes.empty() ? nullptr : reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(PathBytes.data());
}

std::u16string SimulatedVolume::Normalized(const std::u16string &Name) {
  // One leading backslash is dropped, so \a.txt and a.txt name the same file. Of two leading ones
  // the second stays, and Open then refuses the name.
  return !Name.empty() && Name[0] == u'\\' ? Name.substr(1) : Name;
}

void SimulatedVolume::PutFile(const std::u16string &Name, std::vector<UINT8> Bytes) {
  // Does not consult the power, the plans or the read-only setting, and replaces an existing file.
  Files[Normalized(Name)] = std::move(Bytes);
}

const std::vector<UINT8> *SimulatedVolume::File(const std::u16string &Name) const {
  auto Found = Files.find(Normalized(Name));
  return Found == Files.end() ? nullptr : &Found->second;
}

std::vector<std::u16string> SimulatedVolume::FileNames() const {
  std::vector<std::u16string> Names;
  for (const auto &Entry : Files) Names.push_back(Entry.first);
  return Names;
}

void SimulatedVolume::Fail(FileOperation Operation, UINTN Call, EFI_STATUS Status) {
  Plans[Index(Operation)].Arm(Call, Status);
}

void SimulatedVolume::Shorten(FileOperation Operation, UINTN Call, UINTN Bytes) {
  // Call counts from now, while the maps use the running number: with 3 calls counted, Call 1 is
  // stored under 4. TransferLimit looks it up after Count has run for that call.
  UINTN Number = Plans[Index(Operation)].CallCount() + Call;
  if (Operation == FileOperation::Read) ShortReads[Number] = Bytes;
  if (Operation == FileOperation::Write) ShortWrites[Number] = Bytes;
}

UINTN SimulatedVolume::Calls(FileOperation Operation) const { return Plans[Index(Operation)].CallCount(); }

UINTN SimulatedVolume::OpenFileCount() const {
  return std::count_if(Owner.Open.begin(), Owner.Open.end(),
                       [this](const auto &File) { return &File->Volume == this; });
}

EFI_STATUS SimulatedVolume::Count(FileOperation Operation) {
  // While the power is off the plan is not asked, so those calls take no step in it.
  if (!PowerLoss::Active()->BeginStorageCall()) return EFI_DEVICE_ERROR;
  return Plans[Index(Operation)].Next();
}

UINTN SimulatedVolume::TransferLimit(FileOperation Operation, UINTN Requested) {
  std::map<UINTN, UINTN> &Limits = Operation == FileOperation::Read ? ShortReads : ShortWrites;
  // Must run after Count for the same operation, because the current call number is the key.
  auto Found = Limits.find(Plans[Index(Operation)].CallCount());
  if (Found == Limits.end()) return Requested;
  UINTN Limit = Found->second;
  Limits.erase(Found);
  // A limit above the request does not raise it: limit 10 on a request of 4 gives 4.
  return std::min(Limit, Requested);
}

void SimulatedVolume::InstallOn(HandleDatabase &Handles) {
  // A new handle each time: AfterReset calls this again for the same volume, whose protocol
  // address has not changed.
  InstalledOn = Handles.NewHandle();
  Handles.AddProtocol(InstalledOn, EfiSimpleFileSystemProtocolGuid, Interface());
  if (DevicePath() != nullptr) Handles.AddProtocol(InstalledOn, EfiDevicePathProtocolGuid, DevicePath());
}

void SimulatedVolume::ForgetRunState() {
  // The files are left alone: what was written outlives the reset, armed failures and limits do
  // not.
  for (FaultPlan &Plan : Plans) Plan = FaultPlan();
  ShortReads.clear();
  ShortWrites.clear();
}

EFI_STATUS EFIAPI SimulatedVolume::OpenVolumeCall(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *This, EFI_FILE_PROTOCOL **Root) {
  SimulatedVolume *Volume = SimulatedVolumes::Active()->VolumeOf(This);
  if (Volume == nullptr || Root == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Fault = Volume->Count(FileOperation::OpenVolume);
  if (Fault != EFI_SUCCESS) return Fault;
  *Root = Volume->Owner.OpenHandle(*Volume, true, u"", ModeReadWrite);
  return EFI_SUCCESS;
}

// --- Volume set --------------------------------------------------------------

SimulatedVolumes *SimulatedVolumes::Active() { return &FirmwareSimulator::Active()->Volumes(); }

SimulatedVolumes::SimulatedVolumes(HandleDatabase &Handles) : Handles(Handles) {}

// Defined here because destroying the open handles needs the complete type OpenFile.
SimulatedVolumes::~SimulatedVolumes() = default;

SimulatedVolume &SimulatedVolumes::Add(std::vector<UINT8> DevicePathBytes) {
  Volumes.push_back(std::make_unique<SimulatedVolume>(*this, std::move(DevicePathBytes)));
  Volumes.back()->InstallOn(Handles);
  return *Volumes.back();
}

bool SimulatedVolumes::IsOpen(const EFI_FILE_PROTOCOL *File) const {
  // Compares addresses without reading through File, so a pointer to a closed handle may be asked
  // about.
  return std::any_of(Open.begin(), Open.end(), [File](const auto &Entry) { return Entry->Protocol() == File; });
}

void SimulatedVolumes::AfterReset() {
  Open.clear();
  FaultLog.clear();
  for (auto &Volume : Volumes) {
    Volume->ForgetRunState();
    Volume->InstallOn(Handles);
  }
}

SimulatedVolume *SimulatedVolumes::VolumeOf(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *This) {
  for (auto &Volume : Volumes) {
    if (Volume->Interface() == This) return Volume.get();
  }
  char Line[96];
  snprintf(Line, sizeof(Line), "OpenVolume through unknown volume %p", static_cast<VOID *>(This));
  FaultLog.push_back(Line);
  return nullptr;
}

OpenFile *SimulatedVolumes::FileOf(EFI_FILE_PROTOCOL *This, const char *Operation) {
  for (auto &File : Open) {
    if (File->Protocol() == This) return File.get();
  }
  char Line[96];
  snprintf(Line, sizeof(Line), "%s through unknown or closed file %p", Operation, static_cast<VOID *>(This));
  FaultLog.push_back(Line);
  return nullptr;
}

EFI_FILE_PROTOCOL *SimulatedVolumes::OpenHandle(SimulatedVolume &Volume, bool IsRoot, const std::u16string &Name,
                                                UINT64 Mode) {
  // The list owns the handle; the pointer returned leads into it and is valid until CloseHandle or
  // AfterReset.
  Open.push_back(std::make_unique<OpenFile>(Volume, IsRoot, Name, Mode));
  return Open.back()->Protocol();
}

void SimulatedVolumes::CloseHandle(OpenFile *File) {
  // Destroys the OpenFile. File must be in the list, as erasing the end iterator is undefined.
  Open.erase(std::find_if(Open.begin(), Open.end(), [File](const auto &Entry) { return Entry.get() == File; }));
}

// --- File handles ------------------------------------------------------------

OpenFile::OpenFile(SimulatedVolume &Volume, bool IsRoot, const std::u16string &Name, UINT64 Mode)
    : Volume(Volume), IsRoot(IsRoot), Name(Name), Mode(Mode) {
  // Functions not assigned below stay null, so a driver must not call them.
  Block.Protocol = {};
  Block.Protocol.Revision = 0x00010000;
  Block.Protocol.Open = OpenCall;
  Block.Protocol.Close = CloseCall;
  Block.Protocol.Delete = DeleteCall;
  Block.Protocol.Read = ReadCall;
  Block.Protocol.Write = WriteCall;
  Block.Protocol.GetInfo = GetInfoCall;
  Block.Protocol.Flush = FlushCall;
  Block.File = this;
}

// The handle is looked up before its block is touched, so a closed handle is
// reported instead of read.
OpenFile *OpenFile::Of(EFI_FILE_PROTOCOL *This, const char *Operation) {
  if (SimulatedVolumes::Active()->FileOf(This, Operation) == nullptr) return nullptr;
  return reinterpret_cast<FileInterfaceBlock *>(This)->File;
}

EFI_STATUS EFIAPI OpenFile::OpenCall(EFI_FILE_PROTOCOL *This, EFI_FILE_PROTOCOL **NewHandle, CHAR16 *FileName,
                                     UINT64 OpenMode, UINT64) {
  OpenFile *File = Of(This, "Open");
  return File == nullptr ? EFI_INVALID_PARAMETER : File->Open(NewHandle, FileName, OpenMode);
}

EFI_STATUS EFIAPI OpenFile::CloseCall(EFI_FILE_PROTOCOL *This) {
  OpenFile *File = Of(This, "Close");
  return File == nullptr ? EFI_INVALID_PARAMETER : File->Close();
}

EFI_STATUS EFIAPI OpenFile::DeleteCall(EFI_FILE_PROTOCOL *This) {
  OpenFile *File = Of(This, "Delete");
  return File == nullptr ? EFI_INVALID_PARAMETER : File->Delete();
}

EFI_STATUS EFIAPI OpenFile::ReadCall(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer) {
  OpenFile *File = Of(This, "Read");
  return File == nullptr ? EFI_INVALID_PARAMETER : File->Read(BufferSize, Buffer);
}

EFI_STATUS EFIAPI OpenFile::WriteCall(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer) {
  OpenFile *File = Of(This, "Write");
  return File == nullptr ? EFI_INVALID_PARAMETER : File->Write(BufferSize, Buffer);
}

EFI_STATUS EFIAPI OpenFile::GetInfoCall(EFI_FILE_PROTOCOL *This, EFI_GUID *InformationType, UINTN *BufferSize,
                                        VOID *Buffer) {
  OpenFile *File = Of(This, "GetInfo");
  return File == nullptr ? EFI_INVALID_PARAMETER : File->GetInfo(InformationType, BufferSize, Buffer);
}

EFI_STATUS EFIAPI OpenFile::FlushCall(EFI_FILE_PROTOCOL *This) {
  OpenFile *File = Of(This, "Flush");
  return File == nullptr ? EFI_INVALID_PARAMETER : File->Flush();
}

std::vector<UINT8> *OpenFile::Data() {
  if (IsRoot) return nullptr;
  // Looked up on every use instead of kept as a pointer, because another handle may have deleted
  // the entry. If the file is created again under that name, this handle reaches the new one.
  auto Found = Volume.Files.find(Name);
  return Found == Volume.Files.end() ? nullptr : &Found->second;
}

EFI_STATUS OpenFile::Open(EFI_FILE_PROTOCOL **NewHandle, CHAR16 *FileName, UINT64 OpenMode) {
  if (NewHandle == nullptr || FileName == nullptr) return EFI_INVALID_PARAMETER;
  // Exact matches only: write without read, or create without both, is refused before the call is
  // counted.
  if (OpenMode != ModeRead && OpenMode != ModeReadWrite && OpenMode != ModeCreate) return EFI_INVALID_PARAMETER;
  EFI_STATUS Fault = Volume.Count(FileOperation::Open);
  if (Fault != EFI_SUCCESS) return Fault;
  if (!IsRoot) return EFI_NOT_FOUND;  // files hold no names below them
  std::u16string Wanted = SimulatedVolume::Normalized(FileName);
  // The volume has no subdirectories: \EFI\a.efi becomes EFI\a.efi, which still holds a separator
  // and is not found. A lone backslash becomes empty and is not found either.
  if (Wanted.empty() || Wanted.find(u'\\') != std::u16string::npos) return EFI_NOT_FOUND;
  bool Exists = Volume.Files.count(Wanted) != 0;
  if (!Exists && OpenMode != ModeCreate) return EFI_NOT_FOUND;
  // Checked before the file is created, so a refused create leaves no empty entry behind. An
  // absent file opened without create has already answered EFI_NOT_FOUND.
  if ((OpenMode & EFI_FILE_MODE_WRITE) != 0 && Volume.IsReadOnly) return EFI_WRITE_PROTECTED;
  if (!Exists) Volume.Files[Wanted] = {};
  *NewHandle = Volume.Owner.OpenHandle(Volume, false, Wanted, OpenMode);
  return EFI_SUCCESS;
}

EFI_STATUS OpenFile::Read(UINTN *BufferSize, VOID *Buffer) {
  if (BufferSize == nullptr) return EFI_INVALID_PARAMETER;
  // For a read of 0 bytes into a null buffer the volume's setting decides; a larger one is refused
  // in any case.
  bool RefusesNull = *BufferSize != 0 || Volume.NullRead == SimulatedVolume::NullReadAnswer::InvalidParameter;
  if (Buffer == nullptr && RefusesNull) return EFI_INVALID_PARAMETER;
  EFI_STATUS Fault = Volume.Count(FileOperation::Read);
  if (Fault != EFI_SUCCESS) {
    *BufferSize = 0;
    return Fault;
  }
  if (IsRoot) return EFI_UNSUPPORTED;
  std::vector<UINT8> *Bytes = Data();
  if (Bytes == nullptr) return EFI_DEVICE_ERROR;
  // Possible when the file was replaced by a shorter one while open. Without this check the
  // subtraction below would wrap to a huge count.
  if (Position > Bytes->size()) return EFI_DEVICE_ERROR;
  // With 10 bytes in the file and Position 8, a request for 5 gives 2; the next read gives 0 with
  // EFI_SUCCESS, which is how the end of the file shows.
  UINTN Count = Volume.TransferLimit(FileOperation::Read, std::min<UINTN>(*BufferSize, Bytes->size() - Position));
  // Buffer may be null when Count is 0.
  if (Count != 0) memcpy(Buffer, Bytes->data() + Position, Count);
  Position += Count;
  *BufferSize = Count;
  return EFI_SUCCESS;
}

EFI_STATUS OpenFile::Write(UINTN *BufferSize, VOID *Buffer) {
  if (BufferSize == nullptr || (*BufferSize != 0 && Buffer == nullptr)) return EFI_INVALID_PARAMETER;
  EFI_STATUS Fault = Volume.Count(FileOperation::Write);
  if (Fault != EFI_SUCCESS) {
    *BufferSize = 0;
    return Fault;
  }
  if (IsRoot) return EFI_UNSUPPORTED;
  if ((Mode & EFI_FILE_MODE_WRITE) == 0) return EFI_ACCESS_DENIED;
  std::vector<UINT8> *Bytes = Data();
  if (Bytes == nullptr) return EFI_DEVICE_ERROR;
  // The scripted limit applies first and the power cut to what remains: a request of 100 with a
  // limit of 60 goes to WriteLimit as 60.
  UINTN Count = PowerLoss::Active()->WriteLimit(Volume.TransferLimit(FileOperation::Write, *BufferSize));
  // Grows the file but does not cut it: writing 3 bytes at Position 4 makes a 5-byte file 7 bytes
  // long, and a 20-byte file stays at 20.
  if (Bytes->size() < Position + Count) Bytes->resize(Position + Count);
  if (Count != 0) memcpy(Bytes->data() + Position, Buffer, Count);
  Position += Count;
  *BufferSize = Count;
  // The bytes are already stored and Position has moved when the power turns out to be off; the
  // caller gets the error together with the count. A scripted short write alone still answers
  // EFI_SUCCESS with the smaller count.
  return PowerLoss::Active()->IsOff() ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

EFI_STATUS OpenFile::GetInfo(EFI_GUID *InformationType, UINTN *BufferSize, VOID *Buffer) {
  if (InformationType == nullptr || BufferSize == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Fault = Volume.Count(FileOperation::GetInfo);
  if (Fault != EFI_SUCCESS) return Fault;
  if (SameGuid(*InformationType, EfiFileInfoGuid)) return FileInfo(BufferSize, Buffer);
  if (SameGuid(*InformationType, EfiFileSystemInfoGuid)) return SystemInfo(BufferSize, Buffer);
  return EFI_UNSUPPORTED;
}

EFI_STATUS OpenFile::FileInfo(UINTN *BufferSize, VOID *Buffer) {
  const std::vector<UINT8> *Bytes = Data();
  if (!IsRoot && Bytes == nullptr) return EFI_DEVICE_ERROR;
  // The terminator is included: a.txt takes 6 characters, 12 bytes. The root's empty name takes 2.
  UINTN NameBytes = (Name.size() + 1) * sizeof(CHAR16);
  UINTN Needed = SizeOfEfiFileInfo + NameBytes;
  if (*BufferSize < Needed) {
    *BufferSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  auto *Info = static_cast<EFI_FILE_INFO *>(Buffer);
  memset(Info, 0, Needed);
  Info->Size = Needed;
  Info->FileSize = IsRoot ? 0 : Bytes->size();
  // Rounds up to whole blocks: with a block size of 512, 513 bytes would give 1024, and an empty
  // file gives 0.
  Info->PhysicalSize = (Info->FileSize + SimulatedVolume::BlockSize - 1) / SimulatedVolume::BlockSize *
                       SimulatedVolume::BlockSize;
  Info->Attribute = IsRoot ? EFI_FILE_DIRECTORY : 0;
  if (Volume.IsReadOnly) Info->Attribute |= EFI_FILE_READ_ONLY;
  memcpy(reinterpret_cast<UINT8 *>(Info) + SizeOfEfiFileInfo, Name.c_str(), NameBytes);
  *BufferSize = Needed;
  return EFI_SUCCESS;
}

EFI_STATUS OpenFile::SystemInfo(UINTN *BufferSize, VOID *Buffer) {
  UINTN Needed = SizeOfEfiFileSystemInfo + sizeof(CHAR16);  // an empty volume label
  if (*BufferSize < Needed) {
    *BufferSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  auto *Info = static_cast<EFI_FILE_SYSTEM_INFO *>(Buffer);
  memset(Info, 0, Needed);
  Info->Size = Needed;
  Info->ReadOnly = Volume.IsReadOnly ? TRUE : FALSE;
  Info->VolumeSize = SimulatedVolume::VolumeSize;
  // Taken from the volume's setting; writing files does not lower it.
  Info->FreeSpace = Volume.FreeSpace;
  Info->BlockSize = SimulatedVolume::BlockSize;
  *BufferSize = Needed;
  return EFI_SUCCESS;
}

EFI_STATUS OpenFile::Flush() {
  EFI_STATUS Fault = Volume.Count(FileOperation::Flush);
  if (Fault != EFI_SUCCESS) return Fault;
  return (Mode & EFI_FILE_MODE_WRITE) != 0 ? EFI_SUCCESS : EFI_ACCESS_DENIED;
}

EFI_STATUS OpenFile::Delete() {
  EFI_STATUS Status = Volume.Count(FileOperation::Delete);
  if (Status == EFI_SUCCESS) {
    // Data is null when another handle has deleted the file already; this delete then gives the
    // warning, not an error.
    bool Deletable = !IsRoot && !Volume.IsReadOnly && (Mode & EFI_FILE_MODE_WRITE) != 0 && Data() != nullptr;
    if (Deletable) {
      Volume.Files.erase(Name);
    } else {
      Status = EFI_WARN_DELETE_FAILURE;
    }
  }
  // The handle goes in each case, even after a failed delete. Status is a local because no member
  // may be read after this.
  Volume.Owner.CloseHandle(this);  // frees this object
  return Status;
}

EFI_STATUS OpenFile::Close() {
  // A failure is reported but does not keep the handle open, so the caller must not close it
  // again.
  EFI_STATUS Status = Volume.Count(FileOperation::Close);
  Volume.Owner.CloseHandle(this);  // frees this object
  return Status;
}

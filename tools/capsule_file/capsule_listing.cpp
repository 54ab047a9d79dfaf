#include "tools/capsule_file/capsule_listing.h"

#include <cstring>

#include "service/capsule_staging.h"
#include "service/service_operations.h"
#include "simulator/firmware_simulator.h"
#include "support/pool.h"
#include "tools/common/host_text.h"

namespace {

constexpr CHAR16 ProbeFileName[] = u"\\CAPSULE.CAP";

UINT32 ReadUint32At(const std::vector<UINT8> &File, size_t Offset) {
  return static_cast<UINT32>(ReadLittleEndian(File.data() + Offset, sizeof(UINT32)));
}

}  // namespace

CapsuleListing ListCapsules(const std::vector<UINT8> &File) {
  CapsuleListing Listing{};
  Listing.DeclaredCount = 1;
  size_t Offset = 0;
  Listing.Combined = File.size() >= sizeof(UINT32) && ReadUint32At(File, 0) == CombinedCapsuleSignature;
  if (Listing.Combined) {
    if (File.size() < sizeof(CombinedCapsuleHeader)) {
      Listing.Faults.push_back("the \"LSPC\" header needs " + std::to_string(sizeof(CombinedCapsuleHeader)) +
                               " bytes, the file has " + std::to_string(File.size()));
      return Listing;
    }
    Listing.Version = File[offsetof(CombinedCapsuleHeader, Version)];
    Listing.DeclaredCount = File[offsetof(CombinedCapsuleHeader, CapsuleCount)];
    Offset = sizeof(CombinedCapsuleHeader);
  }
  for (size_t Index = 0; Index < Listing.DeclaredCount; ++Index) {
    std::string Name = "capsule " + std::to_string(Index + 1) + " at offset " + HexNumber(Offset, 1);
    if (File.size() - Offset < sizeof(EFI_CAPSULE_HEADER)) {
      Listing.Faults.push_back(Name + ": its header reaches past the end of the file");
      return Listing;
    }
    ListedCapsule Capsule{};
    Capsule.Offset = Offset;
    Capsule.Size = ReadUint32At(File, Offset + offsetof(EFI_CAPSULE_HEADER, CapsuleImageSize));
    memcpy(&Capsule.Guid, File.data() + Offset + offsetof(EFI_CAPSULE_HEADER, CapsuleGuid), sizeof(EFI_GUID));
    if (Capsule.Size < sizeof(EFI_CAPSULE_HEADER)) {
      Listing.Faults.push_back(Name + ": its size " + HexNumber(Capsule.Size, 1) + " is smaller than its header");
      return Listing;
    }
    if (File.size() - Offset < Capsule.Size) {
      Listing.Faults.push_back(Name + ": its size " + HexNumber(Capsule.Size, 1) +
                               " reaches past the end of the file");
      return Listing;
    }
    Listing.Capsules.push_back(Capsule);
    Offset += Capsule.Size;
  }
  Listing.TrailingBytes = File.size() - Offset;
  return Listing;
}

EFI_STATUS LoadWithDriver(const std::vector<UINT8> &File, UINTN *Count) {
  SimulatedVolume &Volume = FirmwareSimulator::Active()->Volumes().Add({});
  Volume.PutFile(ProbeFileName, File);

  CHAR16 Name[FileNameBufferSize / sizeof(CHAR16)] = {};
  memcpy(Name, ProbeFileName, sizeof(ProbeFileName));
  CapsuleFileStoreInstance Instance{};
  Instance.Signature = CapsuleFileStoreSignature;
  Instance.FileName = Name;
  Instance.Volume = Volume.Interface();
  Instance.Interface.LoadCapsules = LoadCapsules;

  EFI_CAPSULE_HEADER *List[MaximumCapsuleCount] = {};
  *Count = MaximumCapsuleCount;
  EFI_STATUS Status = Instance.Interface.LoadCapsules(&Instance.Interface, List, Count);
  // The driver keeps both for the consumer; here they are done with.
  if (Instance.CapsuleFile != nullptr) Instance.CapsuleFile->Close(Instance.CapsuleFile);
  if (Instance.Image != nullptr) FreeBuffer(Instance.Image);
  return Status;
}

// SPDX-License-Identifier: BSD-2-Clause
// SaveCapsules and LoadCapsules of one capsule on a simulated volume, set
// against what the firmware does for the same calls without the driver
// ("disk": pool allocation, file opens, the write or read of the bytes) and
// against a plain memcpy of the same bytes. What the driver adds beyond the
// disk is SaveCapsules (or LoadCapsules) minus disk.
//
// The pool keeps every image the driver stages; the benchmark releases each
// one with the timer stopped.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "service/capsule_file_store.h"
#include "simulator/device_path_bytes.h"
#include "simulator/firmware_simulator.h"

namespace {

const int CapsuleMebibytes[] = {1, 16, 64};

std::vector<UINT8> MakeCapsule(UINTN Size) {
  std::vector<UINT8> Capsule(Size);
  for (UINTN Index = 0; Index < Size; ++Index) Capsule[Index] = static_cast<UINT8>(Index * 13 + 1);
  EFI_CAPSULE_HEADER Header = {};
  Header.CapsuleGuid = {0x3B8C8162, 0x188C, 0x46A4, {0xAE, 0xC9, 0xBE, 0x43, 0xF1, 0xD6, 0x56, 0x97}};
  Header.HeaderSize = sizeof(EFI_CAPSULE_HEADER);
  Header.CapsuleImageSize = static_cast<UINT32>(Size);
  memcpy(Capsule.data(), &Header, sizeof(Header));
  return Capsule;
}

// A simulated platform with one volume and the driver started and enabled,
// with the time-named capsule file prepared on the volume.
class StagingPlatform {
 public:
  StagingPlatform() {
    Sim.Clock().SetTimeOfDay(9, 45, 1);
    Volume = &Sim.Volumes().Add(DevicePath({DevicePathNode(2, 1, {0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0}),
                                            DevicePathNode(1, 1, {0, 1})}));
    Sim.Handles().AddProtocol(Sim.Handles().NewHandle(), EnablerProtocolGuid, &EnablerInterface);
    Started = CapsuleFileStoreEntry(Sim.Handles().NewHandle(), Sim.SystemTable()) == EFI_SUCCESS;
    for (EFI_HANDLE Handle : Sim.Handles().HandlesWith(CapsuleFileStoreProtocolGuid)) {
      Store = static_cast<CapsuleFileStoreProtocol *>(Sim.Handles().Find(Handle, CapsuleFileStoreProtocolGuid));
    }
    Started = Started && Store != nullptr && Store->Request(Store, RequestEnable, 0, 0) == EFI_SUCCESS &&
              Store->Request(Store, RequestPrepareNew, 0, 0) == EFI_SUCCESS;
  }

  bool Ready() const { return Started; }
  EFI_STATUS Save(std::vector<UINT8> &Capsule) {
    EFI_CAPSULE_HEADER *List[] = {reinterpret_cast<EFI_CAPSULE_HEADER *>(Capsule.data())};
    return Store->SaveCapsules(Store, List, 1);
  }
  EFI_STATUS Load() {
    EFI_CAPSULE_HEADER *List[1] = {};
    UINTN Count = 1;
    return Store->LoadCapsules(Store, List, &Count);
  }
  // The image the driver keeps from its last save or load.
  void ReleaseImage() {
    CapsuleFileStoreInstance *Instance = InstanceFromInterface(Store);
    Sim.FreePool(Instance->Image);
    Instance->Image = nullptr;
  }
  // The file information the driver asks for before it writes or reads:
  // a size query, a pool buffer, the information itself.
  EFI_STATUS ReadInfo(EFI_FILE_PROTOCOL *File) {
    EFI_GUID InfoGuid = EfiFileInfoGuid;
    UINTN Size = 0;
    File->GetInfo(File, &InfoGuid, &Size, nullptr);
    VOID *Info = nullptr;
    EFI_STATUS Status = Sim.BootServices()->AllocatePool(EfiBootServicesData, Size, &Info);
    if (Status == EFI_SUCCESS) Status = File->GetInfo(File, &InfoGuid, &Size, Info);
    Sim.BootServices()->FreePool(Info);
    return Status;
  }
  // What a save costs the firmware: the image allocation, and a file of the
  // same name opened, its information read, emptied, written and flushed.
  EFI_STATUS DiskWrite(UINTN Size, VOID **Image) {
    EFI_STATUS Status = Sim.BootServices()->AllocatePool(EfiBootServicesData, Size, Image);
    EFI_FILE_PROTOCOL *Root = nullptr, *File = nullptr;
    if (Status == EFI_SUCCESS) Status = Volume->Interface()->OpenVolume(Volume->Interface(), &Root);
    if (Status != EFI_SUCCESS) return Status;
    constexpr UINT64 Mode = EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
    Status = Root->Open(Root, &File, FileName(), Mode, 0);
    if (Status == EFI_SUCCESS) Status = ReadInfo(File);
    if (Status == EFI_SUCCESS) File->Delete(File);
    if (Status == EFI_SUCCESS) Status = Root->Open(Root, &File, FileName(), Mode, 0);
    if (Status == EFI_SUCCESS) {
      UINTN Written = Size;
      Status = File->Write(File, &Written, *Image);
      if (Status == EFI_SUCCESS) Status = File->Flush(File);
      File->Close(File);
    }
    Root->Close(Root);
    return Status;
  }
  // What a load costs the firmware: the file opened, its information read,
  // and the file read whole into a new pool buffer.
  EFI_STATUS DiskRead(UINTN Size, VOID **Image) {
    EFI_FILE_PROTOCOL *Root = nullptr, *File = nullptr;
    EFI_STATUS Status = Volume->Interface()->OpenVolume(Volume->Interface(), &Root);
    if (Status != EFI_SUCCESS) return Status;
    Status = Root->Open(Root, &File, FileName(), EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0);
    if (Status == EFI_SUCCESS) Status = ReadInfo(File);
    if (Status == EFI_SUCCESS) {
      Status = Sim.BootServices()->AllocatePool(EfiBootServicesData, Size, Image);
      UINTN Read = Size;
      if (Status == EFI_SUCCESS) Status = File->Read(File, &Read, *Image);
      File->Close(File);
    }
    Root->Close(Root);
    return Status;
  }
  FirmwareSimulator Sim;

 private:
  CHAR16 *FileName() { return InstanceFromInterface(Store)->FileName; }

  SimulatedVolume *Volume = nullptr;
  CapsuleFileStoreProtocol *Store = nullptr;
  UINT8 EnablerInterface = 0;
  bool Started = false;
};

UINTN Bytes(const benchmark::State &State) { return static_cast<UINTN>(State.range(0)) << 20; }

void Failed(benchmark::State &State, const char *What) { State.SkipWithError(What); }

void TimeSave(benchmark::State &State) {
  StagingPlatform Platform;
  std::vector<UINT8> Capsule = MakeCapsule(Bytes(State));
  if (!Platform.Ready()) return Failed(State, "the driver did not start");
  for (auto _ : State) {
    if (Platform.Save(Capsule) != EFI_SUCCESS) return Failed(State, "SaveCapsules failed");
    State.PauseTiming();
    Platform.ReleaseImage();
    State.ResumeTiming();
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Bytes(State)));
}

void TimeDiskWrite(benchmark::State &State) {
  StagingPlatform Platform;
  std::vector<UINT8> Capsule = MakeCapsule(Bytes(State));
  if (!Platform.Ready() || Platform.Save(Capsule) != EFI_SUCCESS) return Failed(State, "no capsule file");
  for (auto _ : State) {
    VOID *Image = nullptr;
    if (Platform.DiskWrite(Bytes(State), &Image) != EFI_SUCCESS) return Failed(State, "the write failed");
    State.PauseTiming();
    Platform.Sim.FreePool(Image);
    State.ResumeTiming();
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Bytes(State)));
}

void TimeLoad(benchmark::State &State) {
  StagingPlatform Platform;
  std::vector<UINT8> Capsule = MakeCapsule(Bytes(State));
  if (!Platform.Ready() || Platform.Save(Capsule) != EFI_SUCCESS) return Failed(State, "no capsule file");
  Platform.ReleaseImage();
  for (auto _ : State) {
    if (Platform.Load() != EFI_SUCCESS) return Failed(State, "LoadCapsules failed");
    State.PauseTiming();
    Platform.ReleaseImage();
    State.ResumeTiming();
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Bytes(State)));
}

void TimeDiskRead(benchmark::State &State) {
  StagingPlatform Platform;
  std::vector<UINT8> Capsule = MakeCapsule(Bytes(State));
  if (!Platform.Ready() || Platform.Save(Capsule) != EFI_SUCCESS) return Failed(State, "no capsule file");
  for (auto _ : State) {
    VOID *Image = nullptr;
    if (Platform.DiskRead(Bytes(State), &Image) != EFI_SUCCESS) return Failed(State, "the read failed");
    State.PauseTiming();
    Platform.Sim.FreePool(Image);
    State.ResumeTiming();
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Bytes(State)));
}

void TimeMemcpy(benchmark::State &State) {
  std::vector<UINT8> From = MakeCapsule(Bytes(State)), To(Bytes(State), 0);
  for (auto _ : State) {
    memcpy(To.data(), From.data(), From.size());
    benchmark::DoNotOptimize(To.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Bytes(State)));
}

}  // namespace

int main(int argc, char **argv) {
  // Firmware pool memory is mapped already; keep freed blocks in the heap so
  // that each new image does not fault its pages in afresh.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);

  const struct {
    const char *Name;
    void (*Time)(benchmark::State &);
  } Rows[] = {
      {"SaveCapsules/ours", TimeSave},    {"SaveCapsules/disk", TimeDiskWrite}, {"SaveCapsules/memcpy", TimeMemcpy},
      {"LoadCapsules/ours", TimeLoad},    {"LoadCapsules/disk", TimeDiskRead},  {"LoadCapsules/memcpy", TimeMemcpy},
  };
  for (const auto &Row : Rows) {
    benchmark::internal::Benchmark *Registered = benchmark::RegisterBenchmark(Row.Name, Row.Time);
    for (int Mebibytes : CapsuleMebibytes) Registered->Arg(Mebibytes);
    Registered->Unit(benchmark::kMillisecond);
  }
  // What the driver keeps in runtime-services data, for the report.
  benchmark::AddCustomContext("instance_bytes", std::to_string(sizeof(CapsuleFileStoreInstance)));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

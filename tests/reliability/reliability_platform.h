// SPDX-License-Identifier: BSD-2-Clause
// The platform the reliability tests run the driver on: a read-only volume
// that every search passes over, then the writable disk, the enabler
// protocol, and what the tests observe of the driver's state. Counts of the
// runs made are written to reliability-counts/ in the working directory, for
// the summary that scripts/test.sh prints.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "service/capsule_file_store.h"
#include "simulator/firmware_simulator.h"

// In a namespace of their own: the service tests have helpers of the same names.
namespace reliability {

using Bytes = std::vector<UINT8>;

// A capsule of Size bytes: header (HeaderSize 28, CapsuleImageSize Size),
// then bytes counting from Seed.
Bytes MakeCapsule(UINT32 Size, UINT8 Seed);
// The image SaveCapsules writes for Capsules.
Bytes CombinedImage(const std::vector<Bytes> &Capsules);

class Platform {
 public:
  Platform();
  Platform(const Platform &) = delete;
  Platform &operator=(const Platform &) = delete;

  // Installs the enabler, runs the entry point and finds the protocol.
  EFI_STATUS StartDriver();
  // StartDriver and RequestEnable, both expected to succeed.
  void StartEnabled();
  void Reset();

  CapsuleFileStoreInstance *Instance() const { return Store == nullptr ? nullptr : InstanceFromInterface(Store); }
  EFI_STATUS Request(INT64 Code) { return Store->Request(Store, static_cast<INT32>(Code), 0, 0); }
  EFI_STATUS Save(const std::vector<Bytes> &Capsules);
  // LoadCapsules with room for Room entries; on success Loaded holds copies
  // of the capsules. The entries past those listed must stay untouched.
  EFI_STATUS Load(UINTN Room, std::vector<Bytes> *Loaded);

  FirmwareSimulator Sim;
  SimulatedVolume &ReadOnly;
  SimulatedVolume &Disk;
  CapsuleFileStoreProtocol *Store = nullptr;

 private:
  UINT8 Enabler = 0;
};

// What survives of a run and what the instance holds, in terms that compare
// across platforms: volumes by index, the image by its bytes.
struct ObservedState {
  bool Started = false;
  bool Enabled = false;
  bool Connected = false;
  int Volume = -1;  // 0 read-only, 1 disk, -1 none
  bool FileOpen = false;
  Bytes Image;
  UINTN ImageSize = 0;
  std::u16string Name;
  std::map<std::pair<int, std::u16string>, Bytes> Files;
  std::map<std::u16string, Bytes> Variables;  // the two hand-off variables

  bool operator==(const ObservedState &Other) const;
};

ObservedState Observe(Platform &P);
std::ostream &operator<<(std::ostream &Stream, const ObservedState &State);

extern const std::u16string RecordVariable;
extern const std::u16string FlagVariable;

// Adds a line "KIND NAME RUNS FAILED" to reliability-counts/NAME.txt.
void RecordCounts(const std::string &Kind, const std::string &Name, UINTN Runs, UINTN Failed);

}  // namespace reliability

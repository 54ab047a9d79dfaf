// SPDX-License-Identifier: BSD-2-Clause
// PCI: devices with EFI_PCI_IO_PROTOCOL whose configuration space begins with
// a 64-byte header the test gives, and root bridges with
// EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL. Each sits on a handle of its own with the
// device path the test gives.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/uefi_services.h"
#include "simulator/fault_plan.h"
#include "simulator/handle_database.h"

using PciHeader = std::array<UINT8, 64>;

class SimulatedPciDevice {
 public:
  // Configuration space beyond the header reads as zero up to this size.
  static constexpr UINTN ConfigurationSpaceSize = 256;

  struct ConfigRead {
    EFI_PCI_IO_PROTOCOL_WIDTH Width;
    UINT32 Offset;
    UINTN Count;
  };

  SimulatedPciDevice(const PciHeader &Header, std::vector<UINT8> DevicePathBytes);
  SimulatedPciDevice(const SimulatedPciDevice &) = delete;
  SimulatedPciDevice &operator=(const SimulatedPciDevice &) = delete;

  EFI_HANDLE Handle() const { return InstalledOn; }
  EFI_PCI_IO_PROTOCOL *Interface() { return &Block.Protocol; }
  FaultPlan &ReadFaults() { return ReadPlan; }
  const std::vector<ConfigRead> &Reads() const { return ReadLog; }

 private:
  friend class SimulatedPci;

  struct PciIoBlock {
    EFI_PCI_IO_PROTOCOL Protocol;  // first: This leads back to the block
    SimulatedPciDevice *Device;
  };

  static EFI_STATUS EFIAPI ReadCall(EFI_PCI_IO_PROTOCOL *This, EFI_PCI_IO_PROTOCOL_WIDTH Width, UINT32 Offset,
                                    UINTN Count, VOID *Buffer);
  EFI_STATUS Read(EFI_PCI_IO_PROTOCOL_WIDTH Width, UINT32 Offset, UINTN Count, VOID *Buffer);

  PciIoBlock Block;
  std::array<UINT8, ConfigurationSpaceSize> Space{};
  std::vector<UINT8> PathBytes;
  EFI_HANDLE InstalledOn = nullptr;
  FaultPlan ReadPlan;
  std::vector<ConfigRead> ReadLog;
};

class SimulatedPci {
 public:
  explicit SimulatedPci(HandleDatabase &Handles) : Handles(Handles) {}
  SimulatedPci(const SimulatedPci &) = delete;
  SimulatedPci &operator=(const SimulatedPci &) = delete;

  static SimulatedPci *Active();

  // Empty device path bytes install no EFI_DEVICE_PATH_PROTOCOL.
  // A PCI device on a new handle with EFI_PCI_IO_PROTOCOL and the path.
  SimulatedPciDevice &AddDevice(const PciHeader &Header, std::vector<UINT8> DevicePathBytes);
  // A root bridge on a new handle with EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL and the path.
  EFI_HANDLE AddRootBridge(std::vector<UINT8> DevicePathBytes);
  // Used by the PCI I/O functions: null when This is no device of ours.
  SimulatedPciDevice *DeviceOf(EFI_PCI_IO_PROTOCOL *This);
  void Clear();

 private:
  struct RootBridge {
    EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL Protocol;
    std::vector<UINT8> PathBytes;
  };

  HandleDatabase &Handles;
  std::vector<std::unique_ptr<SimulatedPciDevice>> Devices;
  std::vector<std::unique_ptr<RootBridge>> RootBridges;
};

// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/simulated_pci.h"

#include <cstring>

#include "simulator/firmware_simulator.h"

// Builds PCI devices and root bridges and publishes them in the handle database. A driver reads
// through the protocol pointer; ReadCall finds the device by comparing that pointer with those of
// the known devices, then Read serves the bytes from Space. The installed interfaces point into
// these objects, so after Clear they must not be used any more.
SimulatedPciDevice::SimulatedPciDevice(const PciHeader &Header, std::vector<UINT8> DevicePathBytes)
    : PathBytes(std::move(DevicePathBytes)) {
  Block.Protocol = {};
  Block.Protocol.Pci.Read = ReadCall;
  Block.Device = this;
  memcpy(Space.data(), Header.data(), Header.size());
}

EFI_STATUS EFIAPI SimulatedPciDevice::ReadCall(EFI_PCI_IO_PROTOCOL *This, EFI_PCI_IO_PROTOCOL_WIDTH Width,
                                               UINT32 Offset, UINTN Count, VOID *Buffer) {
  SimulatedPciDevice *Device = SimulatedPci::Active()->DeviceOf(This);
  return Device == nullptr ? EFI_INVALID_PARAMETER : Device->Read(Width, Offset, Count, Buffer);
}

// Plain widths only: the FIFO and fill forms are not simulated.
EFI_STATUS SimulatedPciDevice::Read(EFI_PCI_IO_PROTOCOL_WIDTH Width, UINT32 Offset, UINTN Count, VOID *Buffer) {
  // Logged before the checks, so refused reads are listed too.
  ReadLog.push_back({Width, Offset, Count});
  if (Buffer == nullptr || Width > EfiPciIoWidthUint64) return EFI_INVALID_PARAMETER;
  EFI_STATUS Fault = ReadPlan.Next();
  if (Fault != EFI_SUCCESS) return Fault;
  UINTN Size = UINTN{1} << Width;
  // Count is bounded before it is multiplied, so the product cannot overflow. With Width 2 the
  // size is 4 bytes: at Offset 252 a Count of 1 ends at 256 and passes, a Count of 2 ends at 260
  // and is refused.
  if (Offset % Size != 0 || Count > ConfigurationSpaceSize || Offset + Count * Size > ConfigurationSpaceSize) {
    return EFI_UNSUPPORTED;
  }
  memcpy(Buffer, Space.data() + Offset, Count * Size);
  return EFI_SUCCESS;
}

SimulatedPci *SimulatedPci::Active() { return &FirmwareSimulator::Active()->Pci(); }

SimulatedPciDevice &SimulatedPci::AddDevice(const PciHeader &Header, std::vector<UINT8> DevicePathBytes) {
  // Held by pointer, so the protocol address a driver keeps survives growth of the vector.
  Devices.push_back(std::make_unique<SimulatedPciDevice>(Header, std::move(DevicePathBytes)));
  SimulatedPciDevice &Device = *Devices.back();
  Device.InstalledOn = Handles.NewHandle();
  Handles.AddProtocol(Device.InstalledOn, EfiPciIoProtocolGuid, Device.Interface());
  if (!Device.PathBytes.empty()) {
    Handles.AddProtocol(Device.InstalledOn, EfiDevicePathProtocolGuid, Device.PathBytes.data());
  }
  return Device;
}

EFI_HANDLE SimulatedPci::AddRootBridge(std::vector<UINT8> DevicePathBytes) {
  RootBridges.push_back(std::make_unique<RootBridge>());
  RootBridge &Bridge = *RootBridges.back();
  Bridge.Protocol = {};
  Bridge.PathBytes = std::move(DevicePathBytes);
  EFI_HANDLE Handle = Handles.NewHandle();
  Bridge.Protocol.ParentHandle = Handle;
  Handles.AddProtocol(Handle, EfiPciRootBridgeIoProtocolGuid, &Bridge.Protocol);
  if (!Bridge.PathBytes.empty()) Handles.AddProtocol(Handle, EfiDevicePathProtocolGuid, Bridge.PathBytes.data());
  return Handle;
}

SimulatedPciDevice *SimulatedPci::DeviceOf(EFI_PCI_IO_PROTOCOL *This) {
  for (auto &Device : Devices) {
    if (Device->Interface() == This) return Device.get();
  }
  return nullptr;
}

void SimulatedPci::Clear() {
  Devices.clear();
  RootBridges.clear();
}

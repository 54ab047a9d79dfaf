#include "simulator/firmware_simulator.h"

#include <cstdlib>

#include "platform/firmware_tables.h"
#include "simulator/bounce.h"

namespace {
FirmwareSimulator *ActiveSimulator;
}

FirmwareSimulator *FirmwareSimulator::Active() {
  if (ActiveSimulator == nullptr) abort();  // a table was called with no simulator alive
  return ActiveSimulator;
}

FirmwareSimulator::FirmwareSimulator() {
  if (ActiveSimulator != nullptr) abort();
  ActiveSimulator = this;

  Boot.AllocatePool = Bounce<&FirmwareSimulator::AllocatePool>::Call;
  Boot.FreePool = Bounce<&FirmwareSimulator::FreePool>::Call;

  System.BootServices = &Boot;
  System.RuntimeServices = &Runtime;

  gSystemTable = &System;
  gBootServices = &Boot;
  gRuntimeServices = &Runtime;
  gDxeServices = nullptr;
}

FirmwareSimulator::~FirmwareSimulator() {
  gSystemTable = nullptr;
  gBootServices = nullptr;
  gRuntimeServices = nullptr;
  gDxeServices = nullptr;
  ActiveSimulator = nullptr;
}

EFI_STATUS FirmwareSimulator::AllocatePool(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer) {
  return PoolState.Allocate(Type, Size, Buffer);
}

EFI_STATUS FirmwareSimulator::FreePool(VOID *Buffer) { return PoolState.Free(Buffer); }

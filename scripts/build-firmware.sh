#!/usr/bin/env bash
# Builds CapsuleFileStore.efi, the three consumers and the cost probe into
# build/firmware and checks that each is a PE32+ image of the right UEFI
# subsystem.
set -euo pipefail
cd "$(dirname "$0")/.."

# Later configures keep the cached toolchain and would call the option unused.
cmake -S . -B build/firmware -G Ninja --toolchain firmware/toolchain-uefi-x86_64.cmake --no-warn-unused-cli
cmake --build build/firmware
firmware/check_pe.sh build/firmware/CapsuleFileStore.efi 12  # EFI runtime driver
firmware/check_pe.sh build/firmware/TestConsumer.efi 10      # EFI application
firmware/check_pe.sh build/firmware/CConsumer.efi 10         # EFI application
firmware/check_pe.sh build/firmware/PowerCutConsumer.efi 10  # EFI application
firmware/check_pe.sh build/firmware/CostProbe.efi 10         # EFI application

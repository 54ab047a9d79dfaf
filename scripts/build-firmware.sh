#!/usr/bin/env bash
# Builds the firmware images of one architecture and checks that each is a
# PE32+ image of that machine and of the right UEFI subsystem:
# CapsuleFileStore.efi, the three consumers and the cost probe, into
# build/firmware for x86_64 (the default) or build/firmware-aarch64.
# Usage: scripts/build-firmware.sh [x86_64|aarch64]
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1:-x86_64} in
  x86_64) build=build/firmware ;;
  aarch64) build=build/firmware-aarch64 ;;
  *) echo "unknown architecture: $1 (x86_64 or aarch64)" >&2; exit 2 ;;
esac

# Later configures keep the cached toolchain and would call the option unused.
cmake -S . -B "$build" -G Ninja --toolchain "firmware/toolchain-uefi-${1:-x86_64}.cmake" --no-warn-unused-cli
cmake --build "$build"
firmware/check_pe.sh "$build/CapsuleFileStore.efi" 12  # EFI runtime driver
for application in TestConsumer CConsumer PowerCutConsumer CostProbe; do
  firmware/check_pe.sh "$build/$application.efi" 10  # EFI application
done

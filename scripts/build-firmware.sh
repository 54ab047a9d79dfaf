#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Builds the firmware images of one architecture and checks that each is a
# PE32+ image of that machine and of the right UEFI subsystem:
# CapsuleFileStore.efi, the three consumers and the cost probe, into
# build/firmware for x86_64 (the default) or build/firmware-aarch64.
# Usage: scripts/build-firmware.sh [x86_64|aarch64]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh

[ $# -le 1 ] || usage_error "one architecture at most"
case ${1:-x86_64} in
  x86_64) build=build/firmware ;;
  aarch64) build=build/firmware-aarch64 ;;
  *) usage_error "unknown architecture $1 (x86_64 or aarch64)" ;;
esac

cmake --preset "firmware-${1:-x86_64}"
cmake --build --preset "firmware-${1:-x86_64}"
firmware/check_pe.sh "$build/CapsuleFileStore.efi" 12  # EFI runtime driver
for application in TestConsumer CConsumer PowerCutConsumer CostProbe; do
  firmware/check_pe.sh "$build/$application.efi" 10  # EFI application
done

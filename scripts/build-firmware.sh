#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Builds the firmware images of one architecture: CapsuleFileStore.efi and
# the rig's images (uboot_rig/: the three consumers and the cost probe), into
# build/firmware for x86_64 (the default) or build/firmware-aarch64. The
# build checks each image it links: a PE32+ image of that machine and of the
# right UEFI subsystem (firmware/check_pe.sh).
# Usage: scripts/build-firmware.sh [x86_64|aarch64]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh

[ $# -le 1 ] || usage_error "one architecture at most"
case ${1:-x86_64} in
  x86_64 | aarch64) ;;
  *) usage_error "unknown architecture $1 (x86_64 or aarch64)" ;;
esac

cmake --preset "firmware-${1:-x86_64}"
cmake --build --preset "firmware-${1:-x86_64}"

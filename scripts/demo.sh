#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The two-boot hand-off in real firmware: builds the driver, then U-Boot for
# QEMU x86-64 (or, given aarch64, for QEMU's arm64 virt machine) boots twice
# on the same disk. Boot 1 stages a sample set of three capsules in a file and
# commits the hand-off record, leaves boot services and resets; boot 2
# retrieves the capsules, compares them byte for byte and deletes the file.
# The host checks the disk between and after.
# Usage: scripts/demo.sh [x86_64|aarch64]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh

[ $# -le 1 ] || usage_error "one architecture at most"
architecture=${1:-x86_64}
case $architecture in
  x86_64) build=build/firmware ;;
  aarch64) build=build/firmware-aarch64 ;;
  *) usage_error "unknown architecture $architecture (x86_64 or aarch64)" ;;
esac
scripts/install-deps.sh
mkdir -p build
log=${build#build/}-build.log
echo "Building CapsuleFileStore.efi and the test consumer (log: build/$log)"
scripts/build-firmware.sh "$architecture" >"build/$log" 2>&1 || { cat "build/$log"; exit 1; }
# The build checks each image it links; one left as it was was checked before.
{ grep 'PE32+' "build/$log" || echo "images up to date, each checked when it was linked"; } | sed 's/^/  /'
echo "  version: $(grep -ao 'CapsuleFileStore [0-9][0-9.]*' "$build/CapsuleFileStore.efi" | head -n 1), as the image carries it"
uboot_rig/uboot_test.sh --demo --arch "$architecture" "$build"

#!/usr/bin/env bash
# The two-boot hand-off in real firmware: builds the driver, then U-Boot for
# QEMU x86-64 boots twice on the same disk. Boot 1 stages a sample set of
# three capsules in a file and commits the hand-off record, leaves boot
# services and resets; boot 2 retrieves the capsules, compares them byte for
# byte and deletes the file. The host checks the disk between and after.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
mkdir -p build
echo "Building CapsuleFileStore.efi and the test consumer (log: build/firmware-build.log)"
scripts/build-firmware.sh >build/firmware-build.log 2>&1 || { cat build/firmware-build.log; exit 1; }
grep 'PE32+' build/firmware-build.log | sed 's/^/  /'
firmware/uboot_test.sh --demo build/firmware

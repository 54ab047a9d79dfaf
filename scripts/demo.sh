#!/usr/bin/env bash
# Builds the driver and runs it in real firmware: U-Boot for QEMU x86-64 boots
# the test consumer, which starts CapsuleFileStore.efi and prints its checks.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build-firmware.sh
firmware/uboot_test.sh build/firmware

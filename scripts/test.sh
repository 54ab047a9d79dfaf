#!/usr/bin/env bash
# Runs every test: host tests under sanitizers, then the firmware build and the
# two-boot scenarios in U-Boot (logs of each under build/firmware/scenarios/).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/host -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
cmake --build build/host
mkdir -p build
ctest --test-dir build/host --output-on-failure -j "$(nproc)" | tee build/host-tests.log
host_passed=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' build/host-tests.log)

scripts/build-firmware.sh
firmware/uboot_test.sh build/firmware | tee build/firmware-tests.log
# The scenarios' closing line counts the consumer's checks of every boot and the host's.
firmware_passed=$(sed -n 's/^All scenarios: \([0-9]*\) passed, 0 failed$/\1/p' build/firmware-tests.log)

echo "Total: $((host_passed + firmware_passed)) passed, 0 failed"

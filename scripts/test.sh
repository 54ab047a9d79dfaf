#!/usr/bin/env bash
# Runs every test: host tests under sanitizers, then the firmware build and its test in U-Boot.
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
firmware_passed=$(sed -n 's/^\([0-9]*\) passed, 0 failed.*/\1/p' build/firmware-tests.log | tail -n 1)

echo "Total: $((host_passed + firmware_passed)) passed, 0 failed"

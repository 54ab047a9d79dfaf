#!/usr/bin/env bash
# Runs every test: host tests under sanitizers, then the firmware build and its test in U-Boot.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/host -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
cmake --build build/host
ctest --test-dir build/host --output-on-failure -j "$(nproc)"

scripts/build-firmware.sh
firmware/uboot_test.sh build/firmware

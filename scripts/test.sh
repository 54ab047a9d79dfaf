#!/usr/bin/env bash
# Runs every test: host tests under sanitizers (with the fault-injection sweeps
# and power-loss runs of tests/reliability), each fuzz target briefly, then the
# x86-64 firmware build, the two-boot scenarios in U-Boot (logs of each under
# build/firmware/scenarios/) and the short power-cut campaign in U-Boot
# (build/firmware/power-cuts/), then the AArch64 firmware build and its
# scenarios in U-Boot for QEMU's arm64 virt machine
# (build/firmware-aarch64/scenarios/), and the linux-* scenarios, where Debian's
# Linux runs capsule-stage, efibootmgr and devpath under U-Boot, on arm64 and,
# without runtime services, on x86-64 (firmware/linux_test.sh). Longer fuzzing: scripts/fuzz-long.sh; more
# power cuts: scripts/power-cuts-long.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/host -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
cmake --build build/host
mkdir -p build
rm -rf build/host/reliability-counts
ctest --test-dir build/host --output-on-failure -j "$(nproc)" | tee build/host-tests.log
host_passed=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' build/host-tests.log)

# A target that finds a fault fails the run; each clean target counts as a test.
scripts/fuzz-run.sh brief | tee build/fuzz-tests.log
fuzz_passed=$(grep -c ', 0 findings$' build/fuzz/summary-brief.txt)
scripts/reliability-report.sh

scripts/build-firmware.sh
firmware/uboot_test.sh build/firmware | tee build/firmware-tests.log
# The scenarios' closing line counts the consumer's checks of every boot and the host's.
firmware_passed=$(sed -n 's/^All scenarios: \([0-9]*\) passed, 0 failed$/\1/p' build/firmware-tests.log)
# The short power-cut campaign; each cut that ends as it may counts as a test.
firmware/power_cut_test.sh build/firmware | tee build/power-cut-tests.log
cuts_passed=$(sed -n 's/^\([0-9]*\) cuts: .*, 0 wrong$/\1/p' build/power-cut-tests.log)
# One run of the cost probe: each size staged and retrieved through the driver
# and checked byte for byte; its figures are for scripts/benchmark.sh.
firmware/uboot_cost.sh build/firmware build/firmware/cost/once.json 1

scripts/build-firmware.sh aarch64
firmware/uboot_test.sh --arch aarch64 | tee build/firmware-aarch64-tests.log
aarch64_passed=$(sed -n 's/^All aarch64 scenarios: \([0-9]*\) passed, 0 failed$/\1/p' build/firmware-aarch64-tests.log)
firmware/linux_test.sh | tee build/linux-tests.log
firmware/linux_test.sh --arch x86_64 build/firmware | tee -a build/linux-tests.log
linux_passed=$(sed -n 's/^All [a-z0-9_]* linux scenarios: \([0-9]*\) passed, 0 failed$/\1/p' build/linux-tests.log |
               awk '{ sum += $1 } END { print sum }')

echo "Total: $((host_passed + fuzz_passed + firmware_passed + cuts_passed + aarch64_passed + linux_passed)) passed, 0 failed"

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Runs every test: the SPDX line of every source file (scripts/spdx-check.sh),
# host tests under sanitizers (with the fault-injection sweeps and power-loss
# runs of tests/reliability), each fuzz target briefly, then for x86-64 and
# for QEMU's arm64 virt machine in turn the firmware build, the two-boot
# scenarios in U-Boot (logs of each under build/firmware/scenarios/,
# build/firmware-aarch64/scenarios/), the short power-cut campaign
# (power-cuts/ beside them) and one run of the cost probe; then the linux-*
# scenarios, where Debian's Linux runs capsule-stage, efibootmgr and devpath
# under U-Boot, on arm64 and, without runtime services, on x86-64
# (uboot_rig/linux_test.sh); then the scripts' own command lines
# (scripts/scripts-test.sh) and the Debian packages, built,
# checked against the firmware images built here, installed, used and
# removed (scripts/package-test.sh). Longer fuzzing: scripts/fuzz-long.sh;
# more power cuts: scripts/power-cuts-long.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh
takes_no_arguments "$@"

scripts/install-deps.sh

mkdir -p build
# Every source file names its license.
scripts/spdx-check.sh | tee build/spdx-check.log
spdx_passed=$(sed -n 's/^SPDX: \([0-9]*\) passed, 0 failed$/\1/p' build/spdx-check.log)

cmake --preset test
cmake --build --preset test
rm -rf build/host/reliability-counts
ctest --preset test | tee build/host-tests.log
host_passed=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' build/host-tests.log)

# A target that finds a fault fails the run; each clean target counts as a test.
scripts/fuzz-run.sh brief | tee build/fuzz-tests.log
fuzz_passed=$(grep -c ', 0 findings$' build/fuzz/summary-brief.txt)
scripts/reliability-report.sh

firmware_passed=0
for architecture in x86_64 aarch64; do
  build=build/firmware
  [ "$architecture" = x86_64 ] || build=build/firmware-$architecture
  scripts/build-firmware.sh "$architecture"
  uboot_rig/uboot_test.sh --arch "$architecture" "$build" | tee "$build-tests.log"
  # The scenarios' closing line counts the consumer's checks of every boot and the host's.
  scenarios_passed=$(sed -n 's/^All \(aarch64 \)\{0,1\}scenarios: \([0-9]*\) passed, 0 failed$/\2/p' "$build-tests.log")
  # The short power-cut campaign; each cut that ends as it may counts as a test.
  uboot_rig/power_cut_test.sh --arch "$architecture" "$build" | tee "$build-power-cuts.log"
  cuts_passed=$(sed -n 's/^\([0-9]*\) cuts: .*, 0 wrong$/\1/p' "$build-power-cuts.log")
  # One run of the cost probe: each size staged and retrieved through the
  # driver and checked byte for byte; its figures are for scripts/benchmark.sh.
  uboot_rig/uboot_cost.sh --arch "$architecture" "$build" "$build/cost/once.json" 1
  firmware_passed=$((firmware_passed + scenarios_passed + cuts_passed))
done

uboot_rig/linux_test.sh | tee build/linux-tests.log
uboot_rig/linux_test.sh --arch x86_64 build/firmware | tee -a build/linux-tests.log
linux_passed=$(sed -n 's/^All [a-z0-9_]* linux scenarios: \([0-9]*\) passed, 0 failed$/\1/p' build/linux-tests.log |
               awk '{ sum += $1 } END { print sum }')

scripts/scripts-test.sh | tee build/scripts-tests.log
scripts_passed=$(sed -n 's/^Scripts: \([0-9]*\) passed, 0 failed$/\1/p' build/scripts-tests.log)
scripts/package-test.sh | tee build/package-tests.log
packages_passed=$(sed -n 's/^Packages: \([0-9]*\) passed, 0 failed$/\1/p' build/package-tests.log)

echo "Total: $((spdx_passed + host_passed + fuzz_passed + firmware_passed + linux_passed + scripts_passed +
  packages_passed)) passed, 0 failed"

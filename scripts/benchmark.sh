#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Times the support routines (as the host build and as the firmware build
# compiles them), the device path converter (also side by side with that of
# the commit before the node table) and capsule staging against their peers,
# in a Release build without sanitizers (build/bench), and the driver in
# U-Boot for x86-64 and for QEMU's arm64 virt machine (uboot_rig/uboot_cost.sh),
# and prints tables of ratios (ours / peer) with the driver image's sizes, the
# two architectures' U-Boot rows side by side. The tables are also kept in
# build/bench/results/tables.md. Not part of scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh
takes_no_arguments "$@"

scripts/install-deps.sh

cmake --preset bench
programs=(bench_support bench_support_firmware_codegen bench_devpath bench_devpath_baseline bench_staging)
cmake --build --preset bench --target "${programs[@]}"
scripts/build-firmware.sh
scripts/build-firmware.sh aarch64

results=build/bench/results
mkdir -p "$results"
for program in "${programs[@]}"; do
  echo "Running $program ..."
  build/bench/"$program" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.1 --benchmark_enable_random_interleaving=true \
    --benchmark_out="$results/$program.json" --benchmark_out_format=json >/dev/null
done
uboot_rig/uboot_cost.sh build/firmware "$results/uboot_cost.json" 5
uboot_rig/uboot_cost.sh --arch aarch64 build/firmware-aarch64 "$results/uboot_cost_aarch64.json" 5
python3 benchmarks/ratio_table.py "$results" build/firmware/CapsuleFileStore.efi | tee "$results/tables.md"

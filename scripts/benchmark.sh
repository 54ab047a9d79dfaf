#!/usr/bin/env bash
# Times the support routines (as the host build and as the firmware build
# compiles them), the device path converter (also side by side with that of
# the commit before the node table) and capsule staging against their peers,
# in a Release build without sanitizers (build/bench), and the driver
# in U-Boot (firmware/uboot_cost.sh), and prints tables of ratios (ours /
# peer) with the driver image's sizes. The tables are also kept in
# build/bench/results/tables.md. Not part of scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/bench -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DCFS_SANITIZE=OFF
programs=(bench_support bench_support_firmware_codegen bench_devpath bench_devpath_baseline bench_staging)
cmake --build build/bench --target "${programs[@]}"
scripts/build-firmware.sh

results=build/bench/results
mkdir -p "$results"
for program in "${programs[@]}"; do
  echo "Running $program ..."
  build/bench/"$program" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.1 --benchmark_enable_random_interleaving=true \
    --benchmark_out="$results/$program.json" --benchmark_out_format=json >/dev/null
done
firmware/uboot_cost.sh build/firmware "$results/uboot_cost.json" 5
python3 benchmarks/ratio_table.py "$results" build/firmware/CapsuleFileStore.efi | tee "$results/tables.md"

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Measures what CapsuleFileStore.efi costs inside U-Boot for QEMU x86-64, or
# with --arch aarch64 for QEMU's arm64 virt machine: the cost probe
# (uboot_rig/cost_probe/) stages and retrieves one capsule of each size through
# the driver and moves the same bytes through the firmware's own file
# protocol, over two boots on fresh disks, under QEMU's instruction counting.
# Each size runs REPEATS times; every run's figures go to OUTPUT as JSON for
# benchmarks/ratio_table.py, in virtual nanoseconds (the time-stamp counter on
# x86-64, the architected timer's counter on AArch64).
#
# Usage: uboot_rig/uboot_cost.sh [--arch x86_64|aarch64] [BUILD_DIR] [OUTPUT] [REPEATS]
#   BUILD_DIR defaults to build/firmware (build/firmware-aarch64), OUTPUT to
#   BUILD_DIR/cost/uboot_cost.json, REPEATS to 3. Disks and serial logs stay in
#   BUILD_DIR/cost/SIZE-RUN/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh
source uboot_rig/rig.sh
select_architecture_option "$@"
shift "$option_words"
[ $# -le 3 ] || usage_error "a build folder, an output file and a count at most"
[[ ${1:-} != -* ]] || usage_error "unknown option $1"
[[ ${3:-1} =~ ^[1-9][0-9]*$ ]] || usage_error "not a count of runs: $3"
build=${1:-$default_build}
output=${2:-$build/cost/uboot_cost.json}
repeats=${3:-3}
sizes=(1 16 64)  # MiB
boot_limit=120  # seconds; a boot with 64 MiB takes a few
# Under -icount the probe's clock counts virtual nanoseconds, 64 for each
# instruction (shift=6). Only the firmware's disk reads and writes still take
# virtual time that follows the host (uboot_rig/cost_probe/firmware_call_timer.h).
# Room for a 64 MiB capsule three times over: the probe's, the driver's image
# and a read-back.
probe_memory=(-m 512M)

# The hook of make_disks: the probe, the driver and the size to run.
put_boot_files() {  # put_boot_files VOLUME
  put_consumer "$1" CostProbe.efi
  echo "$size" | mcopy -i "$1" - ::/PROBE.TXT
}

# Boot NAME, which must end with the probe's closing line.
probe_boot() {  # probe_boot NAME
  boot "$1" "" "${probe_memory[@]}"
  if [ "${boot_end[$1]}" != exited ]; then
    echo "$1 in $dir failed; serial log: $dir/$1.log" >&2
    return 1
  fi
  if ! boot_lines "$1" | grep -q '^PROBE done$'; then
    echo "$1 in $dir did not finish:" >&2
    boot_lines "$1" | grep -E '^(FAIL|COST)' >&2 || true
    return 1
  fi
}

# The COST lines of every boot of every run, as "SIZE STEP PART TICKS".
results=$build/cost/results.txt
mkdir -p "$build/cost" "$(dirname "$output")"
: >"$results"
for size in "${sizes[@]}"; do
  for run in $(seq "$repeats"); do
    dir=$build/cost/$size-$run
    rm -rf "$dir"
    mkdir -p "$dir"
    # One EFI system partition, room for both files and the boot files.
    partition_kib=$(((2 * size + 16) * 1024))
    make_disks esp
    probe_boot boot1
    probe_boot boot2
    cat "$dir"/boot{1,2}.log | tr -d '\r' | sed -n "s/^COST \([^ ]*\) \([^ ]*\) \([0-9]*\)$/$size \1 \2 \3/p" >>"$results"
    echo "${arch_label}$size MiB, run $run of $repeats: done" >&2
  done
done

# Every run's figures for each size, step and part, in the order of the runs;
# benchmarks/ratio_table.py takes the medians.
python3 - "$results" "$output" "$repeats" <<'PYTHON'
import collections, json, sys
sizes = collections.defaultdict(lambda: collections.defaultdict(lambda: collections.defaultdict(list)))
for line in open(sys.argv[1]):
    size, step, part, value = line.split()
    sizes[size][step][part].append(int(value))
json.dump({"runs": int(sys.argv[3]), "sizes": sizes}, open(sys.argv[2], "w"), indent=1)
PYTHON
echo "Figures in $output" >&2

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

# One disk with one EFI system partition, room for both files and the boot files.
make_disk() {  # make_disk DIR MEBIBYTES
  local image=$1/disk.img partition_mib=$((2 * $2 + 16))
  truncate -s $(((partition_mib + 2) * 1024 * 1024)) "$image"
  sfdisk --quiet "$image" <<<$'label: gpt\n'"start=2048, size=${partition_mib}MiB, type=U, name=\"EFI system\""
  mkfs.fat --offset 2048 -n PROBE "$image" $((partition_mib * 1024)) >/dev/null 2>&1
  volume="$image@@$((2048 * 512))"
  mmd -i "$volume" ::/EFI ::/EFI/BOOT
  mcopy -i "$volume" "$build/CostProbe.efi" "::/EFI/BOOT/$boot_file"
  mcopy -i "$volume" "$build/CapsuleFileStore.efi" ::/CapsuleFileStore.efi
  echo "$2" | mcopy -i "$volume" - ::/PROBE.TXT
}

boot() {  # boot DIR N
  local status=0
  timeout "$boot_limit" "$qemu_system" -machine "$qemu_machine" "${qemu_options[@]}" "${probe_memory[@]}" \
    -drive "if=virtio,format=raw,file=$1/disk.img" </dev/null >"$1/boot$2.log" 2>"$1/qemu$2.log" || status=$?
  show_qemu_messages "$1/qemu$2.log"
  if [ "$status" -ne 0 ]; then
    echo "boot $2 in $1 failed; serial log: $1/boot$2.log" >&2
    return 1
  fi
  if ! tr -d '\r' <"$1/boot$2.log" | grep -q '^PROBE done$'; then
    echo "boot $2 in $1 did not finish:" >&2
    tr -d '\r' <"$1/boot$2.log" | grep -E '^(FAIL|COST)' >&2 || true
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
    make_disk "$dir" "$size"
    boot "$dir" 1
    boot "$dir" 2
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

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Checks fat-cluster-offset on FAT12, FAT16 and FAT32 volumes that mkfs.fat
# makes behind a partition's offset: the bytes at the offset it prints for a
# file's first cluster, as mtools reports that cluster, are the file's
# first bytes; a cluster past the volume's end, cluster 1 and a place
# without a boot sector are refused.
# Usage: uboot_rig/host/fat_cluster_offset_test.sh FAT_CLUSTER_OFFSET
set -euo pipefail
helper=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export MTOOLS_SKIP_CHECK=1
passed=0
failed=0
result() {  # result DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $what"; fi
}

offset=$((2048 * 512))
head -c 70001 /dev/urandom >"$scratch/file.bin"
# Each row: FAT bits, volume KiB, sectors per cluster.
for row in "12 4096 4" "16 30720 4" "32 270336 1"; do
  read -r bits kib cluster_sectors <<<"$row"
  image=$scratch/fat$bits.img
  truncate -s $((offset + kib * 1024)) "$image"
  mkfs.fat -F "$bits" -s "$cluster_sectors" --offset 2048 "$image" "$kib" >/dev/null
  # A file before it, so that its cluster is not the first.
  mcopy -i "$image@@$offset" /etc/hostname ::/FIRST.TXT
  mcopy -i "$image@@$offset" "$scratch/file.bin" ::/FILE.BIN
  cluster=$(mshowfat -i "$image@@$offset" ::/FILE.BIN | sed -n 's/.*<\([0-9]*\).*/\1/p')
  at=$("$helper" "$image" "$offset" "$cluster")
  result "FAT$bits: cluster $cluster holds the file's first bytes" \
    cmp -s <(tail -c +$((at + 1)) "$image" | head -c 512) <(head -c 512 "$scratch/file.bin")
  result "FAT$bits: a cluster past the volume's end is refused" \
    eval '! "$helper" "$image" "$offset" 100000000 2>/dev/null'
  result "FAT$bits: cluster 1 holds no data" eval '! "$helper" "$image" "$offset" 1 2>/dev/null'
  result "FAT$bits: no boot sector at byte 0" eval '! "$helper" "$image" 0 2 2>/dev/null'
done
status=0
"$helper" "$scratch/fat16.img" "$offset" 2x >/dev/null 2>&1 || status=$?
result "a cluster that is no number is a usage error" test "$status" -eq 2
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Checks that a firmware image is a PE32+ image of the given UEFI subsystem
# (10 application, 11 boot-service driver, 12 runtime driver) for x86-64
# (machine 0x8664) or AArch64 (machine 0xAA64) whose code touches no vector
# or floating-point register: the firmware does not preserve them for us, and
# such code has crashed at its start in U-Boot. An AArch64 runtime driver
# must also align its sections to 64 KiB, the unit of AArch64 runtime memory.
# Usage: firmware/check_pe.sh IMAGE SUBSYSTEM
set -euo pipefail

image=$1
expected=$2
headers=$(llvm-objdump -p "$image")

fail() { echo "$image: $*" >&2; exit 1; }

# The machine field of the COFF header, behind "PE\0\0" at the offset that
# the DOS header keeps at 0x3C.
pe_offset=$(od -An -tu4 -j 60 -N 4 "$image" | tr -d ' ')
[ "$(od -An -tx1 -j "$pe_offset" -N 4 "$image" | tr -d ' ')" = 50450000 ] || fail "no PE signature"
machine=$(od -An -tx2 -j $((pe_offset + 4)) -N 2 "$image" | tr -d ' ')
case $machine in
  8664) architecture=x86-64 registers='%[xyz]mm[0-9]' register_kinds="SSE or AVX" ;;
  aa64) architecture=AArch64 registers='(^|[^[:alnum:]_])[bhsdqvz]([0-9]|[12][0-9]|3[01])([^[:alnum:]_]|$)'
        register_kinds="floating-point or SIMD" ;;
  *) fail "machine 0x$machine, neither x86-64 (0x8664) nor AArch64 (0xAA64)" ;;
esac

grep -Eq '^Magic[[:space:]]+020b' <<<"$headers" || fail "optional header is not PE32+"
subsystem=$(awk '$1 == "Subsystem" { print $2 }' <<<"$headers")
[ -n "$subsystem" ] || fail "no subsystem in the optional header"
[ $((16#$subsystem)) -eq "$expected" ] || fail "subsystem $((16#$subsystem)), expected $expected"

alignment=
if [ "$machine" = aa64 ] && [ "$expected" -eq 12 ]; then
  section_alignment=$(awk '$1 == "SectionAlignment" { print $2 }' <<<"$headers")
  [ $((16#$section_alignment)) -eq 65536 ] || fail "section alignment 0x$section_alignment, expected 0x10000"
  image_base=$(awk '$1 == "ImageBase" { print $2 }' <<<"$headers")
  while read -r name address; do
    [ $(((16#$address - 16#$image_base) % 65536)) -eq 0 ] || fail "section $name at 0x$address, not on 64 KiB"
  done < <(llvm-objdump -h "$image" | awk '$1 ~ /^[0-9]+$/ { print $2, $4 }')
  alignment=", sections on 64 KiB"
fi

# Only the operands: the addresses, branch targets and symbols around them
# could look like register names.
if llvm-objdump -d --no-show-raw-insn "$image" | awk -F'\t' 'NF >= 3 { gsub(/<[^>]*>/, "", $3); print $3 }' |
     grep -Eq "$registers"; then
  fail "code uses $register_kinds registers"
fi
echo "$image: PE32+ $architecture, subsystem $expected$alignment, general registers only"

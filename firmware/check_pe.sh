#!/usr/bin/env bash
# Checks that a firmware image is a PE32+ x86-64 image of the given UEFI
# subsystem (10 application, 11 boot-service driver, 12 runtime driver) whose
# code touches no SSE or AVX register: the firmware does not preserve them
# for us, and such code has crashed at its start in U-Boot.
# Usage: firmware/check_pe.sh IMAGE SUBSYSTEM
set -euo pipefail

image=$1
expected=$2
headers=$(llvm-objdump -p "$image")

fail() { echo "$image: $*" >&2; exit 1; }

grep -q "file format coff-x86-64" <<<"$headers" || fail "not an x86-64 PE/COFF image"
grep -Eq '^Magic[[:space:]]+020b' <<<"$headers" || fail "optional header is not PE32+"
subsystem=$(awk '$1 == "Subsystem" { print $2 }' <<<"$headers")
[ -n "$subsystem" ] || fail "no subsystem in the optional header"
[ $((16#$subsystem)) -eq "$expected" ] || fail "subsystem $((16#$subsystem)), expected $expected"
if llvm-objdump -d "$image" | grep -Eq '%[xyz]mm[0-9]'; then
  fail "code uses SSE or AVX registers"
fi
echo "$image: PE32+ x86-64, subsystem $expected, general registers only"

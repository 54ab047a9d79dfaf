#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Writes the seed corpus of each fuzz target into DIR/<target>/ (default
# build/fuzz/corpus): the texts and formats that the host tests use, and
# capsule files and hand-off records like the ones the service writes.
# Each input starts with the target's own leading bytes (see each target).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/fuzz/corpus}
mkdir -p "$out"/{convert_text_fuzz,structured_readers_fuzz,number_scanners_fuzz,format_engine_fuzz,load_capsules_fuzz,locate_stored_fuzz,capsule_image_fuzz}

# The u"..." and "..." literals of a test file, escapes resolved, one a line.
literals() {  # PATTERN FILE...
  local pattern=$1; shift
  grep -oh "$pattern" "$@" | sed -e 's/^u\?"//' -e 's/"$//' | sort -u
}
ucs2() { printf '%b' "$1" | iconv -f latin1 -t UTF-16LE; }
seed() {  # TARGET NAME: the input on stdin
  cat >"$out/$1/seed-$2"
}

n=0
while IFS= read -r text; do
  n=$((n + 1))
  { printf '\x07'; ucs2 "$text"; } | seed convert_text_fuzz $n
done < <(literals 'u"[^"]*"' tests/devpath/*.cpp)

n=0
while IFS= read -r text; do
  n=$((n + 1))
  for reader in 0 1 2 3; do
    { printf "\\x0$reader\\x20\\x10"; printf '%b' "$text"; } | seed structured_readers_fuzz $n-$reader
  done
  { printf '\x00'; printf '%b' "$text"; } | seed number_scanners_fuzz $n
done < <(literals 'u"[^"]*"' tests/support/text_readers_test.cpp)

n=0
while IFS= read -r format; do
  n=$((n + 1))
  bytes=$(printf '%b' "$format" | wc -c)
  for mode in 0 3; do
    { printf "\\x0$mode\\x40\\x00"; printf "\\x$(printf %02x $((bytes % 256)))\\x00";
      if [ $mode = 3 ]; then ucs2 "$format"; else printf '%b' "$format"; fi
      printf '\x07\x00\x00\x00\x00\x00\x00\x00\x2a\xff\xff\xff\xff\xff\xff\xff\x01\x02\x03\x04'; } |
      seed format_engine_fuzz $n-$mode
  done
done < <(literals '"[^"]*%[^"]*"' tests/support/format_engine_test.cpp)

# A capsule of SIZE bytes: a GUID, HeaderSize 28, Flags 0, CapsuleImageSize, then filler.
capsule() {  # SIZE
  local size=$1 le
  le=$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((size & 255)) $((size >> 8 & 255)) $((size >> 16 & 255)) $((size >> 24)))
  printf '\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff\x00\x1c\x00\x00\x00\x00\x00\x00\x00'
  printf "$le"
  head -c $((size - 28)) /dev/zero | tr '\0' '\125'
}
combined() {  # COUNT SIZE...
  printf 'LSPC\x01'; printf "\\x$(printf %02x "$1")"; head -c 10 /dev/zero; shift
  for size in "$@"; do capsule "$size"; done
}
{ printf '\x04'; capsule 64; } | seed load_capsules_fuzz single
{ printf '\x04'; combined 2 64 96; } | seed load_capsules_fuzz two
{ printf '\x01'; combined 2 64 96; } | seed load_capsules_fuzz too-small-list
{ printf '\x04'; combined 0; } | seed load_capsules_fuzz none
{ printf '\x04'; combined 3 64 96; } | seed load_capsules_fuzz short
{ printf '\x04'; capsule 64 | head -c 40; } | seed load_capsules_fuzz torn
for name in single two too-small-list none short torn; do
  { printf '\x00\x07\x00'; tail -c +2 "$out/load_capsules_fuzz/seed-$name"; } | seed capsule_image_fuzz "image-$name"
done

record() {  # NAME SIZE
  { head -c 32 /dev/zero; ucs2 "$1"; head -c 160 /dev/zero; } | head -c "$2"
}
{ printf '\x00'; record '\\BIOS_120000.cap' 160; } | seed locate_stored_fuzz record
{ printf '\x00'; record '\\B' 160; } | seed locate_stored_fuzz second-volume
{ printf '\x00'; record '' 34; } | seed locate_stored_fuzz empty-name
{ printf '\x00'; record '\\NOT_THERE.cap' 160; } | seed locate_stored_fuzz missing-file
{ printf '\x01'; record '\\BIOS_120000.cap' 160; } | seed locate_stored_fuzz read-fails
{ printf '\x00\x01'; record '\\BIOS_120000.cap' 159; } | seed locate_stored_fuzz reserved-set
# An empty name field to encode and an image size, then the record bytes.
for name in record second-volume empty-name missing-file reserved-set; do
  { printf '\x01\x00\x2c\x01\x00\x00\x00\x00\x00\x00'; tail -c +2 "$out/locate_stored_fuzz/seed-$name"; } |
    seed capsule_image_fuzz "record-$name"
done
{ printf '\x01\x10'; ucs2 '\\BIOS_120000.cap'; printf '\x2c\x01\x00\x00\x00\x00\x00\x00'; record '\\BIOS_120000.cap' 160; } |
  seed capsule_image_fuzz record-with-field

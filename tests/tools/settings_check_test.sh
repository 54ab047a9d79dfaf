#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Configures the host and the firmware build with good and bad build-time
# settings: a bad one must fail the configure, showing the text, the message
# that names the node and what the text converts to.
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# configure NAME EXPECTED-EXIT PATTERN... -- CMAKE-ARGS...
configure() {
  local name=$1 expected=$2; shift 2
  local patterns=()
  while [ "$1" != "--" ]; do patterns+=("$1"); shift; done
  shift
  local log="$work/$name.log" status=0
  cmake -S "$source_dir" --no-warn-unused-cli "$@" >"$log" 2>&1 || status=$?
  if { [ "$expected" = 0 ] && [ "$status" != 0 ]; } || { [ "$expected" != 0 ] && [ "$status" = 0 ]; }; then
    echo "FAIL $name: configure exited $status"; cat "$log"; failures=$((failures + 1)); return
  fi
  for pattern in "${patterns[@]}"; do
    if ! grep -qF -- "$pattern" "$log"; then
      echo "FAIL $name: no '$pattern' in:"; cat "$log"; failures=$((failures + 1)); return
    fi
  done
  echo "ok $name"
}

host=(--preset release -B "$work/host")
configure misspelt-filter 1 'VOLUME_FILTER_PATH does not convert completely:' '  "PciRoot(0)/Pci(1,1)/Sta(0,0,0)"' \
  'node 3 "Sta(0,0,0)" became a File Path node: "Sta" is no keyword (did you mean "Ata" or "Sata"?)' \
  'It converts to:' '    FilePath 04/04 length 26: PathName="Sta(0,0,0)"' \
  -- "${host[@]}" '-DVOLUME_FILTER_PATH=PciRoot(0)/Pci(1,1)/Sta(0,0,0)' -DCONNECT_LIST=
configure hex-without-0x 1 'VOLUME_FILTER_PATH does not convert completely:' '  "PciRoot(0)/Pci(1F,2)"' \
  'node 2 "Pci(1F,2)" field Device: "1F" became 1 (letters in a decimal number; hexadecimal takes 0x)' \
  '    Pci 01/01 length 6: Function=0x02 Device=0x01' \
  -- "${host[@]}" '-DVOLUME_FILTER_PATH=PciRoot(0)/Pci(1F,2)' -DCONNECT_LIST=
configure refused-row 1 'CONNECT_LIST row 2 does not convert completely:' '  "Pci(0,0)/Dns()"' \
  'node 2 "Dns()" builds no node' '    Pci 01/01 length 6: Function=0x00 Device=0x00' \
  -- "${host[@]}" -DVOLUME_FILTER_PATH= '-DCONNECT_LIST=PciRoot(0)|recursive;Pci(0,0)/Dns()'
configure good-settings 0 'Generating done' \
  -- "${host[@]}" '-DVOLUME_FILTER_PATH=PciRoot(0)/Pci(1,1)' '-DCONNECT_LIST=PciRoot(0)/Pci(2,0)|recursive;Pci(1,0)'
if ! grep -qF '{u"PciRoot(0)/Pci(2,0)", TRUE}' "$work/host/generated/build_settings.inc"; then
  echo "FAIL good-settings: the rows did not reach the generated settings"; failures=$((failures + 1))
fi
configure firmware-unbalanced 1 'CONNECT_LIST row 1 does not convert completely:' '  "PciRoot(0)/Pci(1,0"' \
  'node 2 "Pci(1,0" has unbalanced parentheses' '    Acpi 02/01 length 12: HID=0x0A0341D0' \
  -- --preset firmware-x86_64 -B "$work/firmware" '-DCONNECT_LIST=PciRoot(0)/Pci(1,0'

echo "$((5 - failures)) passed, $failures failed"
[ "$failures" = 0 ]

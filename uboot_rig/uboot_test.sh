#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Runs the capsule hand-off across a reset in U-Boot for QEMU x86-64 or, with
# --arch aarch64, for QEMU's arm64 virt machine, one scenario after another,
# each from fresh disks and over two boots:
#   boot 1: the test consumer (\EFI\BOOT\BOOTX64.EFI, on AArch64 BOOTAA64.EFI)
#     starts CapsuleFileStore.efi,
#     stages the scenario's capsule set and commits the hand-off record, leaves
#     boot services, sets a virtual address map and resets at runtime;
#   the host checks the disks with mtools and may change them (the scenario's
#     "between the boots");
#   boot 2: QEMU starts again on the same disks, where U-Boot has kept its
#     non-volatile variables in \ubootefi.var on the EFI system partition; the
#     consumer retrieves the capsules and deletes the file; the host checks again.
# The consumer reads the scenario's name from \SCENARIO.TXT and tells the two
# boots apart by whether a hand-off record is waiting. The scenario c-consumer
# boots the example consumer in C (examples/c_consumer) instead, which stages
# two capsules and retrieves them and says in one line per boot whether it
# passed. The scenario capsule-stage has no staging boot: the host stages the
# capsules with capsule-stage, as an OS updater would from Linux, and the
# consumer retrieves them. Every scenario, its disks, what the host does
# between the boots and the driver's settings are rows of
# uboot_rig/test_consumer/scenarios.h, which the host helper rig-tables prints.
#
# Usage: uboot_rig/uboot_test.sh [--demo] [--arch x86_64|aarch64] [BUILD_DIR] [SCENARIO...]
#   BUILD_DIR defaults to build/firmware, for aarch64 to build/firmware-aarch64;
#   no SCENARIO runs every one of the architecture's.
#   --demo runs several-capsules and tells what happened in a few lines.
# Each scenario's disks, serial logs, host checks and verdict stay in
# BUILD_DIR/scenarios/NAME/; the filter scenarios' drivers are built in
# BUILD_DIR/settings/NAME/.
# On aarch64 every result line begins with "aarch64". The last line reads
# "All scenarios: N passed, M failed" ("All aarch64 scenarios: ..."), N
# counting the consumer's checks of both boots and the host's, or, when
# scenarios are named, "2 scenarios (one-capsule, c-consumer): N passed, M
# failed"; the exit status is 0 only when M is 0. An unknown option or
# scenario is a usage error (exit status 2), and nothing runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh
source uboot_rig/rig.sh

demo=false
architecture=x86_64
while [[ ${1:-} == -* ]]; do
  case $1 in
    -h | --help) print_usage "$0"; exit 0 ;;
    --demo) demo=true; shift ;;
    --arch) [ $# -ge 2 ] || usage_error "--arch needs x86_64 or aarch64"; architecture=$2; shift 2 ;;
    --arch=*) architecture=${1#--arch=}; shift ;;
    *) usage_error "unknown option $1" ;;
  esac
done
case $architecture in
  x86_64 | aarch64) ;;
  *) usage_error "unknown architecture $architecture (x86_64 or aarch64)" ;;
esac
select_architecture "$architecture"
build=${1:-$default_build}
shift || true
boot_limit=60  # seconds; a boot takes a few, one with 16 MiB to write some more
quiet=$demo

# --- Reporting ---------------------------------------------------------------

tell() { [ "$demo" = false ] || echo "$@"; }

# --- Disks -------------------------------------------------------------------

# The hook of make_disks: the consumer the scenario boots, the driver and the
# scenario's name.
put_boot_files() {  # put_boot_files VOLUME
  put_consumer "$1" "$boot_image"
  printf '%s\n' "$scenario" | mcopy -i "$1" - ::/SCENARIO.TXT
}

# --- Host checks -------------------------------------------------------------

# The 160-byte record the driver must have stored for an image and a name.
expected_record() {  # expected_record SIZE NAME OUTPUT
  local size=$1 name=$2
  {
    head -c 12 /dev/zero
    printf '%02x%02x%02x%02x' $((size & 255)) $((size >> 8 & 255)) $((size >> 16 & 255)) $((size >> 24 & 255)) | xxd -r -p
    head -c 16 /dev/zero
    printf '%s' "$name" | iconv -f ascii -t utf-16le
    head -c $((128 - 2 * ${#name})) /dev/zero
  } >"$3"
}

read_variable() {  # read_variable NAME OUTPUT: from the ESP's ubootefi.var
  rm -f "$dir/ubootefi.var"
  copy_out "$esp_volume" ubootefi.var "$dir/ubootefi.var" 2>/dev/null || return 1
  "$uboot_variable" "$dir/ubootefi.var" "$1" "$2"
}

variable_absent() {
  local status=0
  read_variable "$1" "$dir/absent.bin" || status=$?
  [ "$status" -eq 3 ]
}

flag_is_zero() { read_variable CapsuleUpdateData "$dir/flag.bin" && cmp -s "$dir/flag.bin" <(head -c 8 /dev/zero); }

# QEMU exited by itself, and the consumer never had to reset the machine directly.
ended_by_runtime_reset() { [ "${boot_end[boot1]}" = exited ] && ! grep -q '^ResetSystem returned' "$dir/boot1.log"; }

first_writable_volume() {
  local index
  for index in "${!volumes[@]}"; do
    [ "${volume_readonly[$index]}" = on ] || { echo "$index"; return; }
  done
}

# Every disk, or every read-only one, is byte for byte as it was made.
disks_unchanged() {  # disks_unchanged all|read-only
  local index
  for index in "${!volumes[@]}"; do
    [ "$1" = all ] || [ "${volume_readonly[$index]}" = on ] || continue
    [ "$(sha256sum <"${volumes[$index]%@@*}")" = "${disk_sums[$index]}" ] || return 1
  done
}

# The name the driver makes from the pinned clock: "\BIOS_hhmmss.cap". It is
# made at RequestPrepareNew, some five virtual seconds in: the hour and minute
# are fixed, the second varies by one or so with the disks' I/O.
name_from_clock() { [[ $1 =~ ^BIOS_${clock_base:11:2}${clock_base:14:2}[0-5][0-9]\.cap$ ]]; }

check_after_staging() {
  local files expected_volume
  files=$(all_capsule_files)
  expected_volume=$staging_volume
  [ "$expected_volume" != first-writable ] || expected_volume=$(first_writable_volume)
  check "one capsule file, on ${volume_names[$expected_volume]}" \
    test "$(wc -l <<<"$files")" -eq 1 -a "${files%% *}" = "$expected_volume"
  stored_name=${files#* }
  check "file name $stored_name made from the pinned clock" name_from_clock "$stored_name"
  rm -f "$dir/stored.cap"
  copy_out "$expected_volume" "$stored_name" "$dir/stored.cap" 2>/dev/null || true
  check "file bytes equal the expected image ($image_size bytes)" cmp -s "$dir/stored.cap" "$dir/expected.cap"
  record_name="\\$stored_name"
  expected_record "$image_size" "$record_name" "$dir/expected-record.bin"
  check "hand-off record in ubootefi.var: 160 bytes, image size, file name" \
    eval 'read_variable CapsuleUpdateDataHDD "$dir/record.bin" && cmp -s "$dir/record.bin" "$dir/expected-record.bin"'
  check "CapsuleUpdateData in ubootefi.var: 8 zero bytes" flag_is_zero
  check "CapsuleFileStoreRevision, volatile, not in ubootefi.var" variable_absent CapsuleFileStoreRevision
  check "boot 1 ended by the runtime ResetSystem" ended_by_runtime_reset
  staged_volume=$expected_volume
}

change_between_boots() {
  local change=$1
  case $change in
    -) ;;
    move-to-data)
      local target index
      for index in "${!volumes[@]}"; do
        [[ ${volume_names[$index]} == *"(DATA"* ]] && { target=$index; break; }
      done
      copy_out "$staged_volume" "$stored_name" "$dir/moved.cap"
      mcopy -i "${volumes[$target]}" "$dir/moved.cap" "::/$stored_name"
      mdel -i "${volumes[$staged_volume]}" "::/$stored_name"
      tell "Between the boots: moved $stored_name to ${volume_names[$target]}"
      ;;
    delete)
      mdel -i "${volumes[$staged_volume]}" "::/$stored_name"
      tell "Between the boots: deleted $stored_name"
      ;;
    truncate:*)
      copy_out "$staged_volume" "$stored_name" "$dir/cut.cap"
      truncate -s "${change#truncate:}" "$dir/cut.cap"
      mcopy -o -i "${volumes[$staged_volume]}" "$dir/cut.cap" "::/$stored_name"
      tell "Between the boots: cut $stored_name to ${change#truncate:} bytes"
      ;;
    *)
      echo "unknown change between the boots: $change" >&2
      return 1
      ;;
  esac
}

check_nothing_staged() {
  check "no capsule file on any volume" test -z "$(all_capsule_files)"
  check "every disk byte for byte as before" disks_unchanged all
  check "boot 1 ended by the runtime ResetSystem" ended_by_runtime_reset
}

# The driver's debug messages on the console in the serial logs of boot 1
# and boot 2, or of the boot NAME.
debug_messages() {  # debug_messages [NAME]
  local name
  for name in ${1:-boot1 boot2}; do [ ! -f "$dir/$name.log" ] || boot_lines "$name"; done |
    grep -c '^Dump Address = 0x[0-9A-Fa-f]*  Size = 0x[0-9A-Fa-f]*$' || true
}

check_after_retrieval() {
  if [ "$debug_to_console" = ON ]; then
    check "boot 2 printed LoadCapsules's debug message on the console" test "$(debug_messages boot2)" -eq 1
  else
    check "the driver printed no debug message" test "$(debug_messages)" -eq 0
  fi
  check "no capsule file left on any volume" test -z "$(all_capsule_files)"
  check "hand-off record gone from ubootefi.var" variable_absent CapsuleUpdateDataHDD
  check "CapsuleUpdateData still 8 zero bytes" flag_is_zero
  check "CapsuleFileStoreRevision, volatile, not in ubootefi.var" variable_absent CapsuleFileStoreRevision
  check "read-only disks unchanged" disks_unchanged read-only
}

# --- Scenarios ---------------------------------------------------------------

# Builds the driver with the scenario's settings in BUILD_DIR/settings/NAME
# (the configure checks them) and points driver at it.
build_driver_with_settings() {  # build_driver_with_settings FILTER CONNECT_LIST DEBUG_TO_CONSOLE
  local tree=$build/settings/$scenario
  mkdir -p "$build/settings"
  if ! { cmake --preset "firmware-$architecture" -B "$tree" -DVOLUME_FILTER_PATH="${1#-}" \
           -DCONNECT_LIST="${2#-}" -DDEBUG_TO_CONSOLE="$3" &&
         cmake --build "$tree" --target CapsuleFileStore; } >"$tree.log" 2>&1; then
    cat "$tree.log" >&2
    return 1
  fi
  driver=$tree/CapsuleFileStore.efi
}

# The hook of run_scenarios: the scenario's row of the table says which
# consumer boots (run), on which disks, what the host does between the
# boots and which driver runs.
run_scenario() {
  local run layout change filter connect
  read -r run layout change staging_volume filter connect debug_to_console <<<"${scenario_row[$scenario]}"
  driver=$build/CapsuleFileStore.efi
  [ "$filter$connect$debug_to_console" = --OFF ] ||
    build_driver_with_settings "$filter" "$connect" "$debug_to_console"
  boot_image=TestConsumer.efi
  [ "$run" != c-consumer ] || boot_image=CConsumer.efi
  make_disks "$layout"
  image_size=$("$expected_capsule_files" "$scenario" "$dir/expected.cap")
  disk_sums=()
  local index
  for index in "${!volumes[@]}"; do disk_sums[$index]=$(sha256sum <"${volumes[$index]%@@*}"); done

  "stage_${run//-/_}"
  if [ "$staging_volume" = none ]; then return; fi
  change_between_boots "$change"
  boot boot2
  judge_consumer boot2
  if [ "$run" = host-staged ]; then
    check "the retrieval hands out the ${#capsules[@]} staged capsules byte for byte" \
      eval '[ "$(handed_out boot2)" = "$(capsule_digests "${capsules[@]}")" ]'
  fi
  check_after_retrieval
  if [ "$demo" = true ]; then tell_demo; fi
}

# The booted consumer's own verdict on boot NAME: the test consumer's
# checks, or the C consumer's line for that boot.
judge_consumer() {  # judge_consumer NAME
  if [ "$boot_image" = TestConsumer.efi ]; then
    count_consumer_checks "$1"
    return
  fi
  local line="C consumer $([ "$1" = boot1 ] && echo staging || echo retrieval) passed"
  check "boot ${1#boot} printed \"$line\"" said "$1" "$line"
}

said() { boot_lines "$1" | grep -qx "$2"; }  # said NAME LINE: boot NAME printed LINE

# Boot 1 stages, or with a filter that no volume passes, stages nothing.
stage_two_boots() {
  boot boot1
  judge_consumer boot1
  if [ "$staging_volume" = none ]; then
    check_nothing_staged
  else
    check_after_staging
  fi
}

# The C consumer stages capsules that the host cannot make again: only
# their size, the name and the record are known.
stage_c_consumer() {
  boot boot1
  judge_consumer boot1
  local files
  files=$(all_capsule_files)
  stored_name=${files#* }
  staged_volume=${files%% *}
  rm -f "$dir/stored.cap"
  copy_out 0 "$stored_name" "$dir/stored.cap" 2>/dev/null || true
  check "one capsule file of $image_size bytes, named from the pinned clock" eval \
    'test "$(wc -l <<<"$files")" -eq 1 && name_from_clock "$stored_name" && test "$(stat -c %s "$dir/stored.cap")" -eq "$image_size"'
  expected_record "$image_size" "\\$stored_name" "$dir/expected-record.bin"
  check "hand-off record in ubootefi.var: 160 bytes, image size, file name" \
    eval 'read_variable CapsuleUpdateDataHDD "$dir/record.bin" && cmp -s "$dir/record.bin" "$dir/expected-record.bin"'
}

time_name() { [[ $1 =~ ^BIOS_([01][0-9]|2[0-3])[0-5][0-9][0-5][0-9]\.cap$ ]]; }

# capsule-stage stages the scenario's capsules and one of mkeficapsule's into
# two folders, standing for the mounted ESP and efivarfs. The test then plays the kernel's part: the
# image goes onto the ESP, and the variables go into U-Boot's variable file
# exactly as the tool wrote them to efivarfs. The boot retrieves them.
stage_host_staged() {
  mkdir -p "$dir/capsules" "$dir/esp" "$dir/efivars"
  local stage_status=0 record_file=$dir/efivars/CapsuleUpdateDataHDD-711c703f-c285-4b10-a3b0-36ecbd3c8be2
  mapfile -t capsules < <("$expected_capsule_files" --capsules "$scenario" "$dir/capsules")
  # And one as a vendor makes it: a firmware-management capsule of
  # mkeficapsule's, which the consumer cannot make again, so that it reports
  # what it hands out and the host compares.
  seq 1 1000 >"$dir/payload.bin"
  mkeficapsule --index 1 --guid 058b7d83-50d5-4c47-a195-60d86ad341c4 "$dir/payload.bin" "$dir/capsules/fmp.cap" \
    >/dev/null
  capsules+=("$dir/capsules/fmp.cap")
  { printf 'LSPC\x01'; printf "\\x$(printf %02x ${#capsules[@]})"; head -c 10 /dev/zero; cat "${capsules[@]}"; } \
    >"$dir/expected.cap"
  image_size=$(stat -c %s "$dir/expected.cap")
  "$capsule_stage" stage --esp "$dir/esp" --force --efivars "$dir/efivars" --state "$dir/stage-state" \
    "${capsules[@]}" >"$dir/stage.log" 2>&1 ||
    stage_status=$?
  check "capsule-stage stages ${#capsules[@]} capsules" test "$stage_status" -eq 0
  stored_name=$(ls "$dir/esp")
  staged_volume=$esp_volume
  check "one file, $stored_name, named from the host's clock" time_name "$stored_name"
  check "file bytes equal the driver's layout ($image_size bytes)" cmp -s "$dir/esp/$stored_name" "$dir/expected.cap"
  expected_record "$image_size" "\\$stored_name" "$dir/expected-record.bin"
  check "efivarfs record: attributes 7, then the 160-byte record" \
    cmp -s "$record_file" <(printf '\x07\0\0\0'; cat "$dir/expected-record.bin")
  check "capsule-stage status: a sound staging pending" \
    eval '"$capsule_stage" status --esp "$dir/esp" --force --efivars "$dir/efivars" --state "$dir/stage-state" >"$dir/status.log"'

  mcopy -i "${volumes[$esp_volume]}" "$dir/esp/$stored_name" "::/$stored_name"
  "$uboot_variable" --write "$dir/staged.var" "$dir/efivars"/*
  mcopy -i "${volumes[$esp_volume]}" "$dir/staged.var" ::/ubootefi.var
  check "hand-off record in ubootefi.var as capsule-stage wrote it" \
    eval 'read_variable CapsuleUpdateDataHDD "$dir/record.bin" && cmp -s "$dir/record.bin" "$dir/expected-record.bin"'
  check "CapsuleUpdateData in ubootefi.var: 8 zero bytes" flag_is_zero
}

# The demonstration's account: what each boot did, read from the consumer's
# lines and the host's findings.
tell_demo() {
  local one two sizes
  one=$(consumer_lines boot1)
  two=$(consumer_lines boot2)
  sizes=$(sed -n 's/^INFO capsule to stage: \([0-9]*\) bytes$/\1/p' <<<"$one" | paste -sd ' ')
  echo "Boot 1, staging (clock pinned at ${clock_base:11}):"
  echo "  volume    ${volume_names[$staged_volume]}, the first file-system volume that takes a new file"
  echo "  capsules  ${sizes// /, } bytes"
  echo "  steps     $(status_of "$one" RequestEnable), $(status_of "$one" RequestPrepareNew)," \
    "GetFreeSpace $(sed -n 's/^INFO free space on the selected volume: //p' <<<"$one") free," \
    "$(status_of "$one" SaveCapsules), $(status_of "$one" RequestCommit)"
  echo "  file      $record_name, $image_size bytes (\"LSPC\" header, then the capsules); equal to the expected image: $(host_result 'file bytes equal')"
  echo "  record    CapsuleUpdateDataHDD as U-Boot keeps it in ubootefi.var (all 160 bytes as expected: $(host_result 'hand-off record in ubootefi.var')):"
  xxd -g 1 "$dir/record.bin" | sed -n '1p;3,5p' | sed 's/^/              /'
  echo "            bytes 12-15 hold the image size, from byte 32 the name in UTF-16, all else is zero"
  echo "  runtime   $(status_of "$one" ExitBootServices);" \
    "SetVirtualAddressMap $(check_status "$one" 'SetVirtualAddressMap of every runtime region, refused by U-Boot') with the driver's code region" \
    "(U-Boot relocates only its own), $(check_status "$one" "SetVirtualAddressMap without the driver's code region") without it;"
  echo "            then every operation: $(grep -c '^PASS .* at runtime (EFI_UNSUPPORTED)$' <<<"$one") of 6 EFI_UNSUPPORTED; reset by the runtime ResetSystem: $(host_result 'boot 1 ended by the runtime ResetSystem')"
  echo "  checks    $(summary_of "$one")"
  echo "Boot 2, retrieval:"
  echo "  steps     $(status_of "$two" RequestEnable), $(status_of "$two" RequestLocateStored) (record used up)," \
    "$(status_of "$two" LoadCapsules): $(sed -n 's/^INFO capsule returned: \([0-9]*\) bytes$/\1/p' <<<"$two" | paste -sd ' ' | sed 's/ /, /g') bytes," \
    "byte for byte as staged: $(passed_or_not "$two" 'capsules match the staged ones byte for byte'), $(status_of "$two" DeleteCapsuleFile)"
  echo "  checks    $(summary_of "$two")"
  echo "Afterwards: capsule file gone: $(host_result 'no capsule file left'); record gone: $(host_result 'hand-off record gone')"
  echo "Serial logs, disks and host checks: $dir/"
}

# The status a consumer check of boot LINES ended with: its expected one when
# it passed, else what it got followed by " (FAILED)".
check_status() {
  local line
  line=$(grep -E "^(PASS|FAIL) $(sed 's/[][().*]/\\&/g' <<<"$2")( \(|:|$)" <<<"$1" | head -n 1)
  case $line in
    "PASS $2 ("*) line=${line#"PASS $2 ("}; echo "${line%)}" ;;
    "PASS $2") echo EFI_SUCCESS ;;
    "FAIL $2: "*) line=${line#"FAIL $2: "}; echo "${line%%,*} (FAILED)" ;;
    *) echo "not run (FAILED)" ;;
  esac
}

passed_or_not() { grep -q "^PASS $2\$" <<<"$1" && echo yes || echo "NO (FAILED)"; }
status_of() { echo "$2 $(check_status "$1" "$2")"; }
summary_of() { grep -E '^[0-9]+ passed, [0-9]+ failed$' <<<"$1" | tail -n 1 || echo "no closing count (FAILED)"; }
host_result() { grep -q "^PASS $1" "$dir/host.log" && echo yes || echo "NO (FAILED)"; }

# Names that rows for Linux (linux_test.sh) hold are not this script's.
read_scenario_table
own=()
for name in "${scenario_names[@]}"; do [[ ${scenario_row[$name]} == linux* ]] || own+=("$name"); done
for name in "$@"; do
  [[ " ${own[*]} " == *" $name "* ]] || usage_error "unknown scenario $name; the scenarios: ${own[*]}"
done

wanted=("$@")
[ "$demo" = false ] || wanted=(several-capsules)
# The summary names what ran unless every scenario of the architecture did.
summary="All ${arch_label}scenarios"
if [ ${#wanted[@]} -gt 0 ]; then
  summary="${#wanted[@]} ${arch_label}scenario$([ ${#wanted[@]} -eq 1 ] || echo s) ($(sed 's/ /, /g' <<<"${wanted[*]}"))"
else
  wanted=("${own[@]}")
fi

build_host_tools
read_scenario_table
start=$(date +%s)
run_scenarios "${wanted[@]}"
[ "$demo" = true ] || echo "$summary took $(($(date +%s) - start)) s; logs and disks in $build/scenarios/"
echo "$summary: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

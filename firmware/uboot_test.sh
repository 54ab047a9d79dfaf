#!/usr/bin/env bash
# Runs the capsule hand-off across a reset in U-Boot for QEMU x86-64, one
# scenario after another, each from fresh disks and over two boots:
#   boot 1: the test consumer (\EFI\BOOT\BOOTX64.EFI) starts CapsuleFileStore.efi,
#     stages the scenario's capsule set and commits the hand-off record, leaves
#     boot services, sets a virtual address map and resets at runtime;
#   the host checks the disks with mtools and may change them (the scenario's
#     "between the boots" column);
#   boot 2: QEMU starts again on the same disks, where U-Boot has kept its
#     non-volatile variables in \ubootefi.var on the EFI system partition; the
#     consumer retrieves the capsules and deletes the file; the host checks again.
# The consumer reads the scenario's name from \SCENARIO.TXT and tells the two
# boots apart by whether a hand-off record is waiting. The scenario c-consumer
# boots the example consumer in C (examples/c_consumer) instead, which stages
# two capsules and retrieves them and says in one line per boot whether it
# passed.
#
# Usage: firmware/uboot_test.sh [--demo] [BUILD_DIR] [SCENARIO...]
#   BUILD_DIR defaults to build/firmware; no SCENARIO runs them all.
#   --demo runs several-capsules and tells what happened in a few lines.
# Each scenario's disks and serial logs stay in BUILD_DIR/scenarios/NAME/.
# The last line reads "All scenarios: N passed, M failed", N counting the
# consumer's checks of both boots and the host's; the exit status is 0 only
# when M is 0.
set -euo pipefail
cd "$(dirname "$0")/.."

demo=false
if [ "${1:-}" = --demo ]; then
  demo=true
  shift
fi
build=${1:-build/firmware}
shift || true
rom=/usr/lib/u-boot/qemu-x86_64/u-boot.rom
boot_limit=60  # seconds; a boot takes a few, one with 16 MiB to write some more
export MTOOLS_SKIP_CHECK=1

# The clock is pinned and runs on counted instructions (so U-Boot's two-second
# autoboot delay passes at once). The file is named from the time at
# RequestPrepareNew, some five virtual seconds in: the hour and minute are
# fixed, the second varies by one or so with the disks' I/O.
clock_base=2024-05-06T23:05:00
clock_options=(-rtc "base=$clock_base,clock=vm" -icount shift=6,sleep=off)

# name               disks             between the boots
# Disks are listed in QEMU's order, separated by commas; each is its
# partitions joined by '+', each a FAT volume:
#   esp    an EFI system partition with the boot files; U-Boot keeps its
#          variables in the first EFI system partition
#   vars   an empty EFI system partition
#   boot   a basic data partition marked bootable, with the boot files
#   data   an empty basic data partition
# "ro:" attaches a disk read-only. U-Boot boots from the first disk only.
# Between the boots: move-to-data moves the capsule file to the first data
# volume, delete deletes it, truncate:N cuts it to N bytes.
scenario_table=(
  "one-capsule        esp          -"
  "several-capsules   esp          -"
  "large-capsule      esp          -"
  "second-volume      esp+data     move-to-data"
  "read-only-first    ro:boot,vars  -"
  "name-without-file  esp          delete"
  "truncated-file     esp          truncate:8000"
)

partition_kib=$((30 * 1024))  # each partition; room for the 16 MiB capsule
partition_sectors=$((partition_kib * 2))
declare -A partition_kinds=(
  [esp]='type=U, name="EFI system"'
  [vars]='type=U, name="EFI system"'
  [boot]='type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, attrs="LegacyBIOSBootable", name="boot"'
  [data]='type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, name="data"'
)

passed=0
failed=0
boot_image=TestConsumer.efi  # booted as BOOTX64.EFI

# --- Reporting ---------------------------------------------------------------

say() { [ "$demo" = true ] || echo "$@"; }
tell() { [ "$demo" = false ] || echo "$@"; }

check() {  # check DESCRIPTION COMMAND...: one host check, logged in the scenario's host.log
  local what=$1
  shift
  if "$@"; then
    host_passed=$((host_passed + 1))
    echo "PASS $what" >>"$dir/host.log"
  else
    host_failed=$((host_failed + 1))
    echo "FAIL $what" >>"$dir/host.log"
    echo "  host after boot $boot_number of $scenario: FAIL $what"
  fi
}

# --- Disks -------------------------------------------------------------------

# Fills volumes[] ("IMAGE@@OFFSET"), volume_names[], volume_readonly[],
# esp_volume (index of the EFI system partition) and drive_options[].
make_disks() {
  local layout=$1 disk_index=0 spec
  volumes=() volume_names=() volume_readonly=() drive_options=()
  esp_volume=
  IFS=, read -ra specs <<<"$layout"
  for spec in "${specs[@]}"; do
    local readonly=off note=
    if [[ $spec == ro:* ]]; then
      readonly=on
      note=', read-only'
      spec=${spec#ro:}
    fi
    local image=$dir/disk$disk_index.img
    IFS=+ read -ra parts <<<"$spec"
    truncate -s $(((2 + ${#parts[@]} * partition_kib / 1024) * 1024 * 1024)) "$image"
    local table='label: gpt' index=0 part
    for part in "${parts[@]}"; do
      table+=$'\n'"start=$((2048 + index * partition_sectors)), size=${partition_kib}KiB, ${partition_kinds[$part]}"
      index=$((index + 1))
    done
    sfdisk --quiet "$image" <<<"$table"
    index=0
    for part in "${parts[@]}"; do
      local sector=$((2048 + index * partition_sectors))
      local label=${part^^}${#volumes[@]}
      # mkfs.fat warns that the file is larger than the partition; that is the GPT.
      local output
      output=$(mkfs.fat --offset "$sector" -n "$label" "$image" "$partition_kib" 2>&1) ||
        { echo "$output" >&2; return 1; }
      local volume="$image@@$((sector * 512))"
      if [[ $part == esp || $part == vars ]] && [ -z "$esp_volume" ]; then esp_volume=${#volumes[@]}; fi
      if [[ $part == esp || $part == boot ]]; then
        mmd -i "$volume" ::/EFI ::/EFI/BOOT
        mcopy -i "$volume" "$build/$boot_image" ::/EFI/BOOT/BOOTX64.EFI
        mcopy -i "$volume" "$build/CapsuleFileStore.efi" ::/CapsuleFileStore.efi
        printf '%s\n' "$scenario" | mcopy -i "$volume" - ::/SCENARIO.TXT
      fi
      volumes+=("$volume")
      volume_names+=("disk $disk_index partition $((index + 1)) ($label$note)")
      volume_readonly+=("$readonly")
      index=$((index + 1))
    done
    drive_options+=(-drive "if=virtio,format=raw,file=$image,readonly=$readonly")
    disk_index=$((disk_index + 1))
  done
}

# The capsule files (BIOS_*.cap) in a volume's root, one name a line.
capsule_files() {
  mdir -b -i "${volumes[$1]}" ::/ 2>/dev/null | sed -n 's|^::/\(BIOS_.*\)$|\1|Ip' || true
}

# Every capsule file as "VOLUME NAME", one a line.
all_capsule_files() {
  local index name
  for index in "${!volumes[@]}"; do
    for name in $(capsule_files "$index"); do echo "$index $name"; done
  done
}

copy_out() { mcopy -n -i "${volumes[$1]}" "::/$2" "$3"; }

# --- Boots -------------------------------------------------------------------

boot() {  # boot N: runs QEMU until the consumer resets
  boot_number=$1
  local log=$dir/boot$1.log start status=0
  start=$(date +%s%N)
  timeout "$boot_limit" qemu-system-x86_64 -machine pc -m 256M -bios "$rom" \
    -nic none -display none -monitor none -serial "file:$log" -no-reboot \
    "${clock_options[@]}" "${drive_options[@]}" || status=$?
  local tenths=$((($(date +%s%N) - start) / 100000000))
  boot_seconds[$1]="$((tenths / 10)).$((tenths % 10))"
  boot_status[$1]=$status
  if [ "$status" -eq 124 ]; then
    echo "U-Boot did not reset within ${boot_limit}s; serial log: $log" >&2
  elif [ "$status" -ne 0 ]; then
    echo "QEMU failed with status $status; serial log: $log" >&2
  fi
}

# The consumer's lines of boot N, without carriage returns.
consumer_lines() { tr -d '\r' <"$dir/boot$1.log" | sed -n '/^CapsuleFileStore test consumer$/,$p'; }

# Counts the consumer's checks of boot N into boot_passed[N] and
# boot_failed[N]; a boot without its closing line counts as one failure.
count_consumer_checks() {
  local lines summary
  lines=$(consumer_lines "$1")
  grep -E '^FAIL ' <<<"$lines" | sed "s/^/  boot $1 of $scenario: /" || true
  summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' <<<"$lines" | tail -n 1)
  if [ -z "$summary" ]; then
    echo "  boot $1 of $scenario: printed no closing count; serial log: $dir/boot$1.log"
    boot_passed[$1]=0
    boot_failed[$1]=1
    return
  fi
  local failures=${summary#*passed, }
  boot_passed[$1]=${summary%% passed*}
  boot_failed[$1]=${failures%% failed}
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
  "$build/uboot-variable" "$dir/ubootefi.var" "$1" "$2"
}

variable_absent() {
  local status=0
  read_variable "$1" "$dir/absent.bin" || status=$?
  [ "$status" -eq 3 ]
}

flag_is_zero() { read_variable CapsuleUpdateData "$dir/flag.bin" && cmp -s "$dir/flag.bin" <(head -c 8 /dev/zero); }

# QEMU exited by itself, and the consumer never had to fall back on the chipset.
ended_by_runtime_reset() { [ "${boot_status[1]}" -eq 0 ] && ! grep -q '^ResetSystem returned' "$dir/boot1.log"; }

first_writable_volume() {
  local index
  for index in "${!volumes[@]}"; do
    [ "${volume_readonly[$index]}" = on ] || { echo "$index"; return; }
  done
}

read_only_disks_unchanged() {
  local index
  for index in "${!volumes[@]}"; do
    [ "${volume_readonly[$index]}" = on ] || continue
    [ "$(sha256sum <"${volumes[$index]%@@*}")" = "${readonly_sums[$index]}" ] || return 1
  done
}

# The name the driver makes from the pinned clock: "\BIOS_hhmmss.cap".
name_from_clock() { [[ $1 =~ ^BIOS_${clock_base:11:2}${clock_base:14:2}[0-5][0-9]\.cap$ ]]; }

check_after_staging() {
  local files expected_volume
  files=$(all_capsule_files)
  expected_volume=$(first_writable_volume)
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

check_after_retrieval() {
  check "no capsule file left on any volume" test -z "$(all_capsule_files)"
  check "hand-off record gone from ubootefi.var" variable_absent CapsuleUpdateDataHDD
  check "CapsuleUpdateData still 8 zero bytes" flag_is_zero
  check "read-only disks unchanged" read_only_disks_unchanged
}

# --- Scenarios ---------------------------------------------------------------

run_scenario() {  # run_scenario NAME LAYOUT CHANGE
  scenario=$1
  local layout=$2 change=$3
  dir=$build/scenarios/$scenario
  rm -rf "$dir"
  mkdir -p "$dir"
  make_disks "$layout"
  image_size=$("$build/capsule-image" "$scenario" "$dir/expected.cap")
  readonly_sums=()
  local index
  for index in "${!volumes[@]}"; do readonly_sums[$index]=$(sha256sum <"${volumes[$index]%@@*}"); done

  host_passed=0 host_failed=0
  boot 1
  count_consumer_checks 1
  check_after_staging
  change_between_boots "$change"
  boot 2
  count_consumer_checks 2
  check_after_retrieval
  local scenario_passed=$((boot_passed[1] + boot_passed[2] + host_passed))
  local scenario_failed=$((boot_failed[1] + boot_failed[2] + host_failed))
  passed=$((passed + scenario_passed))
  failed=$((failed + scenario_failed))
  if [ "$demo" = true ]; then tell_demo; fi
  say "$(printf '%-18s %-7s checks: boot 1 %2d/%d, host %d/%d, boot 2 %2d/%d; boots %4s s, %4s s' \
    "$scenario" "$([ "$scenario_failed" -eq 0 ] && echo passed || echo FAILED)" \
    "${boot_passed[1]}" $((boot_passed[1] + boot_failed[1])) "$host_passed" $((host_passed + host_failed)) \
    "${boot_passed[2]}" $((boot_passed[2] + boot_failed[2])) "${boot_seconds[1]}" "${boot_seconds[2]}")"
}

# --- The C consumer ----------------------------------------------------------

c_consumer_image_size=$((16 + 4096 + 70001))  # its two capsules behind the combined header

c_consumer_said() { tr -d '\r' <"$dir/boot$1.log" | grep -qx "$2"; }  # c_consumer_said BOOT LINE

run_c_consumer_scenario() {
  scenario=c-consumer
  dir=$build/scenarios/$scenario
  rm -rf "$dir"
  mkdir -p "$dir"
  boot_image=CConsumer.efi
  make_disks esp
  boot_image=TestConsumer.efi
  readonly_sums=()
  host_passed=0 host_failed=0
  boot 1
  check "boot 1 printed \"C consumer staging passed\"" c_consumer_said 1 "C consumer staging passed"
  local files
  files=$(all_capsule_files)
  stored_name=${files#* }
  rm -f "$dir/stored.cap"
  copy_out 0 "$stored_name" "$dir/stored.cap" 2>/dev/null || true
  check "one capsule file of $c_consumer_image_size bytes, named from the pinned clock" eval \
    'test "$(wc -l <<<"$files")" -eq 1 && name_from_clock "$stored_name" && test "$(stat -c %s "$dir/stored.cap")" -eq "$c_consumer_image_size"'
  expected_record "$c_consumer_image_size" "\\$stored_name" "$dir/expected-record.bin"
  check "hand-off record in ubootefi.var: 160 bytes, image size, file name" \
    eval 'read_variable CapsuleUpdateDataHDD "$dir/record.bin" && cmp -s "$dir/record.bin" "$dir/expected-record.bin"'
  boot 2
  check "boot 2 printed \"C consumer retrieval passed\"" c_consumer_said 2 "C consumer retrieval passed"
  check_after_retrieval
  passed=$((passed + host_passed))
  failed=$((failed + host_failed))
  say "$(printf '%-18s %-7s checks: host %d/%d; boots %4s s, %4s s' "$scenario" \
    "$([ "$host_failed" -eq 0 ] && echo passed || echo FAILED)" "$host_passed" $((host_passed + host_failed)) \
    "${boot_seconds[1]}" "${boot_seconds[2]}")"
}

# The demonstration's account: what each boot did, read from the consumer's
# lines and the host's findings.
tell_demo() {
  local one two sizes
  one=$(consumer_lines 1)
  two=$(consumer_lines 2)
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

clang++ -std=c++17 -O2 -Wall -Wextra -Werror -I. firmware/host_tools/capsule_image.cpp \
  firmware/test_consumer/capsule_set.cpp firmware/test_consumer/scenarios.cpp -o "$build/capsule-image"
clang++ -std=c++17 -O2 -Wall -Wextra -Werror -I. firmware/host_tools/uboot_variable.cpp -o "$build/uboot-variable"

wanted=("$@")
[ "$demo" = true ] && wanted=(several-capsules)
start=$(date +%s)
for row in "${scenario_table[@]}"; do
  read -r name layout change <<<"$row"
  if [ ${#wanted[@]} -gt 0 ] && [[ " ${wanted[*]} " != *" $name "* ]]; then continue; fi
  run_scenario "$name" "$layout" "$change"
done
if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" c-consumer "* ]]; then run_c_consumer_scenario; fi
say "All scenarios took $(($(date +%s) - start)) s; logs and disks in $build/scenarios/"
echo "All scenarios: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

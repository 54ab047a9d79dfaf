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
#     "between the boots" column);
#   boot 2: QEMU starts again on the same disks, where U-Boot has kept its
#     non-volatile variables in \ubootefi.var on the EFI system partition; the
#     consumer retrieves the capsules and deletes the file; the host checks again.
# The consumer reads the scenario's name from \SCENARIO.TXT and tells the two
# boots apart by whether a hand-off record is waiting. The scenario c-consumer
# boots the example consumer in C (examples/c_consumer) instead, which stages
# two capsules and retrieves them and says in one line per boot whether it
# passed. The scenario capsule-stage has no staging boot: the host stages the
# capsules with capsule-stage, as an OS updater would from Linux, and the
# consumer retrieves them.
#
# Usage: uboot_rig/uboot_test.sh [--demo] [--arch x86_64|aarch64] [BUILD_DIR] [SCENARIO...]
#   BUILD_DIR defaults to build/firmware, for aarch64 to build/firmware-aarch64;
#   no SCENARIO runs every one of the architecture's.
#   --demo runs several-capsules and tells what happened in a few lines.
# Each scenario's disks and serial logs stay in BUILD_DIR/scenarios/NAME/; the
# filter scenarios' drivers are built in BUILD_DIR/settings/NAME/.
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

# name               disks             between the boots   architectures
# Disks are listed in QEMU's order, separated by commas, each as
# [ro:][mbr:]PARTITIONS[@BUS]: its partitions joined by '+', each a FAT volume,
# in a GPT or, with "mbr:", an MBR partition table:
#   esp    an EFI system partition with the boot files; U-Boot keeps its
#          variables in the first EFI system partition
#   vars   an empty EFI system partition
#   boot   a basic data partition marked bootable, with the boot files
#   data   an empty basic data partition
# or "whole": one FAT volume on the whole disk, without a partition table.
# "ro:" attaches a disk read-only. BUS (virtio when not given: virtio-blk on
# PCI) is the storage U-Boot reaches it through:
#   ahci   an AHCI controller
#   ide    the pc machine's PIIX IDE controller
#   usb    USB mass storage behind an EHCI controller
#   nvme   an NVMe controller; U-Boot for x86-64 finds it only once "nvme scan"
#          is typed on its console, and boots from it only when told to;
#          U-Boot for arm64 scans it in its autoboot, after virtio
#   sata   the q35 machine's built-in AHCI controller (q35 for the scenario)
#   mmio   a virtio disk on the virt machine's own virtio-mmio transport
# U-Boot's autoboot tries the first disk of each kind in this order and boots
# the first that holds boot files: USB, AHCI, virtio and IDE on x86-64; USB,
# AHCI, virtio and NVMe on arm64. It names its volumes in the order it found
# the disks (the whole disk on virtio before the ESP on IDE or NVMe).
# Between the boots: move-to-data moves the capsule file to the first data
# volume, delete deletes it, truncate:N cuts it to N bytes.
# Architectures: both, or the one the row is for. The virt machine has no IDE
# controller (nor has QEMU for Arm a PCI one) and no q35; the pc machine has no
# virtio-mmio transport.
scenario_table=(
  "one-capsule        esp          -              both"
  "several-capsules   esp          -              both"
  "large-capsule      esp          -              both"
  "second-volume      esp+data     move-to-data   both"
  "read-only-first    ro:boot,vars  -             both"
  "name-without-file  esp          delete         both"
  "truncated-file     esp          truncate:8000  both"
  "ahci-disk          esp@ahci     -              both"
  "ide-disk           esp@ide      -              x86_64"
  "usb-disk           esp@usb      -              both"
  "nvme-disk          esp@nvme     -              both"
  "q35-sata-disk      esp@sata     -              x86_64"
  "virtio-mmio-disk   esp@mmio     -              aarch64"
  "mbr-esp            mbr:esp      -              both"
  "whole-disk-fat     whole,esp@ide   -           x86_64"
  "whole-disk-fat     whole,esp@nvme  -           aarch64"
  "filter-second-disk   esp,data            -   both"
  "filter-connect-list  esp@ahci,data@ahci  -   both"
  "filter-no-disk       esp,data            -   both"
  "debug-console      esp          -              both"
)

# The filter scenarios run a driver built with these settings. The texts are
# the device paths of U-Boot 2023.01, the same for x86-64 and arm64: its root
# node, then for a virtio disk (PCI or MMIO) a vendor node holding the disk's
# number, for an AHCI disk a Scsi node of its port.
uboot_root='VenHw(e61d73b9-a384-4acc-aeab-82e828f3628b)'
uboot_virtio=63293792-adf5-9325-b99f-4e0e455c1b1e
declare -A volume_filter=(
  [filter-second-disk]="$uboot_root/VenHw($uboot_virtio,01)"
  [filter-connect-list]="$uboot_root/Scsi(1,0)"
  [filter-no-disk]="$uboot_root/VenHw($uboot_virtio,02)"
)
declare -A connect_list=(
  [filter-connect-list]="$uboot_root/Scsi(0,0)|recursive;$uboot_root/Scsi(1,0)|recursive"
)
# debug-console runs a driver built with DEBUG_TO_CONSOLE, whose LoadCapsules
# prints its debug message on U-Boot's console; every other driver prints none.
declare -A debug_to_console=([debug-console]=ON)
# The volume (index in the disks' order) that a filter makes the staging
# choose instead of the first writable one; "none": no volume passes, and
# there is no second boot.
declare -A filtered_volume=([filter-second-disk]=1 [filter-connect-list]=1 [filter-no-disk]=none)

partition_kib=$((30 * 1024))  # each partition; room for the 16 MiB capsule
partition_sectors=$((partition_kib * 2))
declare -A gpt_kinds=(
  [esp]='type=U, name="EFI system"'
  [vars]='type=U, name="EFI system"'
  [boot]='type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, attrs="LegacyBIOSBootable", name="boot"'
  [data]='type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, name="data"'
)
declare -A mbr_kinds=([esp]='type=ef' [vars]='type=ef' [boot]='type=c, bootable' [data]='type=c')

passed=0
failed=0
boot_image=TestConsumer.efi  # booted as $boot_file

# --- Reporting ---------------------------------------------------------------

say() { [ "$demo" = true ] || echo "$@"; }
tell() { [ "$demo" = false ] || echo "$@"; }

# --- Disks -------------------------------------------------------------------

# Fills volumes[] ("IMAGE@@OFFSET"), volume_names[], volume_readonly[],
# esp_volume (index of the EFI system partition), machine, drive_options[]
# and console_input (what is typed on U-Boot's console).
make_disks() {
  local layout=$1 disk_index=0 spec
  volumes=() volume_names=() volume_readonly=() drive_options=()
  esp_volume=
  machine=$qemu_machine
  console_input=
  declare -A bus_disks=()
  IFS=, read -ra specs <<<"$layout"
  for spec in "${specs[@]}"; do
    local readonly=off note= table=gpt bus=virtio
    if [[ $spec == ro:* ]]; then
      readonly=on
      note=', read-only'
      spec=${spec#ro:}
    fi
    if [[ $spec == mbr:* ]]; then
      table=mbr
      spec=${spec#mbr:}
    fi
    if [[ $spec == *@* ]]; then
      bus=${spec#*@}
      spec=${spec%@*}
    fi
    local image=$dir/disk$disk_index.img first=2048
    IFS=+ read -ra parts <<<"$spec"
    if [ "$spec" = whole ]; then
      truncate -s $((partition_kib * 1024)) "$image"
      first=0
    else
      truncate -s $(((2 + ${#parts[@]} * partition_kib / 1024) * 1024 * 1024)) "$image"
      partition_disk "$image" "$table" "${parts[@]}"
    fi
    [ "$bus" = virtio ] || note+=", $bus"
    [ "$table" = gpt ] || note+=", MBR"
    local index
    for index in "${!parts[@]}"; do
      local label=${parts[$index]^^}${#volumes[@]}
      make_volume "$image" "${parts[$index]}" $((first + index * partition_sectors)) "$label"
      if [ "$spec" = whole ]; then
        volume_names+=("disk $disk_index as a whole ($label$note)")
      else
        volume_names+=("disk $disk_index partition $((index + 1)) ($label$note)")
      fi
      volume_readonly+=("$readonly")
    done
    attach_disk "$image" "$readonly" "$bus" "${bus_disks[$bus]:-0}"
    bus_disks[$bus]=$((${bus_disks[$bus]:-0} + 1))
    disk_index=$((disk_index + 1))
  done
}

partition_disk() {  # partition_disk IMAGE gpt|mbr KIND...
  local image=$1 table=$2 index=0 part lines
  shift 2
  if [ "$table" = mbr ]; then lines='label: dos'; else lines='label: gpt'; fi
  for part in "$@"; do
    local kind=${gpt_kinds[$part]}
    [ "$table" = gpt ] || kind=${mbr_kinds[$part]}
    lines+=$'\n'"start=$((2048 + index * partition_sectors)), size=${partition_kib}KiB, $kind"
    index=$((index + 1))
  done
  sfdisk --quiet "$image" <<<"$lines"
}

# A FAT volume of kind KIND at sector START of IMAGE, added to volumes[].
make_volume() {  # make_volume IMAGE KIND START LABEL
  local image=$1 part=$2 sector=$3 label=$4
  # mkfs.fat warns that the file is larger than the partition; that is the GPT.
  local output
  output=$(mkfs.fat --offset "$sector" -n "$label" "$image" "$partition_kib" 2>&1) ||
    { echo "$output" >&2; return 1; }
  local volume="$image@@$((sector * 512))"
  if [[ $part == esp || $part == vars ]] && [ -z "$esp_volume" ]; then esp_volume=${#volumes[@]}; fi
  if [[ $part == esp || $part == boot ]]; then
    mmd -i "$volume" ::/EFI ::/EFI/BOOT
    mcopy -i "$volume" "$build/$boot_image" "::/EFI/BOOT/$boot_file"
    mcopy -i "$volume" "$driver" ::/CapsuleFileStore.efi
    printf '%s\n' "$scenario" | mcopy -i "$volume" - ::/SCENARIO.TXT
  fi
  volumes+=("$volume")
}

# Adds the QEMU options that attach IMAGE as the N-th disk (from 0) of BUS.
attach_disk() {  # attach_disk IMAGE READONLY BUS N
  local image=$1 readonly=$2 bus=$3 number=$4
  local id=$bus$number
  local drive="if=none,id=$id,format=raw,file=$image,readonly=$readonly"
  case $bus in
    virtio) drive_options+=(-drive "if=virtio,format=raw,file=$image,readonly=$readonly") ;;
    mmio) drive_options+=(-drive "$drive" -device "virtio-blk-device,drive=$id") ;;
    ahci)
      [ "$number" -gt 0 ] || drive_options+=(-device ahci,id=ahci)
      drive_options+=(-drive "$drive" -device "ide-hd,drive=$id,bus=ahci.$number")
      ;;
    ide) drive_options+=(-drive "$drive" -device "ide-hd,drive=$id,bus=ide.$((number / 2)),unit=$((number % 2))") ;;
    sata)
      machine=q35
      drive_options+=(-drive "$drive" -device "ide-hd,drive=$id,bus=ide.$number")
      ;;
    usb)
      [ "$number" -gt 0 ] || drive_options+=(-device usb-ehci,id=ehci)
      drive_options+=(-drive "$drive" -device "usb-storage,drive=$id,bus=ehci.0")
      ;;
    nvme)
      drive_options+=(-drive "$drive" -device "nvme,drive=$id,serial=capsule$number")
      # The key stops the autoboot; the console may lose the first characters
      # of the next line, so that line is one that may fail.
      [ "$architecture" = aarch64 ] ||
        console_input=$'\n\necho console ready\nnvme scan\nsetenv devnum 0\nrun nvme_boot\n'
      ;;
    *)
      echo "unknown bus: $bus" >&2
      return 1
      ;;
  esac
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
  printf '%s' "$console_input" >"$dir/console-input.txt"
  timeout "$boot_limit" "$qemu_system" -machine "$machine" "${qemu_options[@]}" "${drive_options[@]}" \
    <"$dir/console-input.txt" >"$log" 2>"$dir/qemu$1.log" || status=$?
  show_qemu_messages "$dir/qemu$1.log"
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
  "$uboot_variable" "$dir/ubootefi.var" "$1" "$2"
}

variable_absent() {
  local status=0
  read_variable "$1" "$dir/absent.bin" || status=$?
  [ "$status" -eq 3 ]
}

flag_is_zero() { read_variable CapsuleUpdateData "$dir/flag.bin" && cmp -s "$dir/flag.bin" <(head -c 8 /dev/zero); }

# QEMU exited by itself, and the consumer never had to reset the machine directly.
ended_by_runtime_reset() { [ "${boot_status[1]}" -eq 0 ] && ! grep -q '^ResetSystem returned' "$dir/boot1.log"; }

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
  expected_volume=${filtered_volume[$scenario]:-$(first_writable_volume)}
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

# The driver's debug messages on the console in boot N's serial log.
debug_messages() { tr -d '\r' <"$dir/boot$1.log" | grep -c '^Dump Address = 0x[0-9A-Fa-f]*  Size = 0x[0-9A-Fa-f]*$' || true; }

check_after_retrieval() {
  if [ -n "${debug_to_console[$scenario]:-}" ]; then
    check "boot 2 printed LoadCapsules's debug message on the console" test "$(debug_messages 2)" -eq 1
  else
    check "the driver printed no debug message" test $(($(debug_messages 1) + $(debug_messages 2))) -eq 0
  fi
  check "no capsule file left on any volume" test -z "$(all_capsule_files)"
  check "hand-off record gone from ubootefi.var" variable_absent CapsuleUpdateDataHDD
  check "CapsuleUpdateData still 8 zero bytes" flag_is_zero
  check "CapsuleFileStoreRevision, volatile, not in ubootefi.var" variable_absent CapsuleFileStoreRevision
  check "read-only disks unchanged" disks_unchanged read-only
}

# --- Scenarios ---------------------------------------------------------------

# Builds the driver with the scenario's settings in BUILD_DIR/settings/NAME
# (the configure checks them) and points $driver at it.
build_driver_with_settings() {  # build_driver_with_settings NAME
  local tree=$build/settings/$1
  mkdir -p "$build/settings"
  if ! { cmake --preset "firmware-$architecture" -B "$tree" \
           -DVOLUME_FILTER_PATH="${volume_filter[$1]:-}" -DCONNECT_LIST="${connect_list[$1]:-}" \
           -DDEBUG_TO_CONSOLE="${debug_to_console[$1]:-OFF}" &&
         cmake --build "$tree" --target CapsuleFileStore; } >"$tree.log" 2>&1; then
    cat "$tree.log" >&2
    return 1
  fi
  driver=$tree/CapsuleFileStore.efi
}

run_scenario() {  # run_scenario NAME LAYOUT CHANGE
  scenario=$1
  local layout=$2 change=$3
  dir=$build/scenarios/$scenario
  rm -rf "$dir"
  mkdir -p "$dir"
  driver=$build/CapsuleFileStore.efi
  if [ -n "${volume_filter[$scenario]:-}${connect_list[$scenario]:-}${debug_to_console[$scenario]:-}" ]; then
    build_driver_with_settings "$scenario"
  fi
  make_disks "$layout"
  image_size=$("$capsule_image" "$scenario" "$dir/expected.cap")
  disk_sums=()
  local index
  for index in "${!volumes[@]}"; do disk_sums[$index]=$(sha256sum <"${volumes[$index]%@@*}"); done

  host_passed=0 host_failed=0
  boot 1
  count_consumer_checks 1
  if [ "${filtered_volume[$scenario]:-}" = none ]; then
    check_nothing_staged
    boot_passed[2]=0 boot_failed[2]=0 boot_seconds[2]=-
  else
    check_after_staging
    change_between_boots "$change"
    boot 2
    count_consumer_checks 2
    check_after_retrieval
  fi
  local scenario_passed=$((boot_passed[1] + boot_passed[2] + host_passed))
  local scenario_failed=$((boot_failed[1] + boot_failed[2] + host_failed))
  passed=$((passed + scenario_passed))
  failed=$((failed + scenario_failed))
  if [ "$demo" = true ]; then tell_demo; fi
  say "$arch_label$(printf '%-19s %-7s checks: boot 1 %2d/%d, host %d/%d, boot 2 %2d/%d; boots %4s s, %4s s' \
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
  driver=$build/CapsuleFileStore.efi
  make_disks esp
  boot_image=TestConsumer.efi
  disk_sums=()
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
  say "$arch_label$(printf '%-19s %-7s checks: host %d/%d; boots %4s s, %4s s' "$scenario" \
    "$([ "$host_failed" -eq 0 ] && echo passed || echo FAILED)" "$host_passed" $((host_passed + host_failed)) \
    "${boot_seconds[1]}" "${boot_seconds[2]}")"
}

# --- Staged from the host: capsule-stage ---------------------------------------

time_name() { [[ $1 =~ ^BIOS_([01][0-9]|2[0-3])[0-5][0-9][0-5][0-9]\.cap$ ]]; }

# capsule-stage stages the scenario's capsules into two folders, standing for
# the mounted ESP and efivarfs. The test then plays the kernel's part: the
# image goes onto the ESP, and the variables go into U-Boot's variable file
# exactly as the tool wrote them to efivarfs. The boot retrieves them.
run_capsule_stage_scenario() {
  scenario=capsule-stage
  dir=$build/scenarios/$scenario
  rm -rf "$dir"
  mkdir -p "$dir/capsules" "$dir/esp" "$dir/efivars"
  driver=$build/CapsuleFileStore.efi
  make_disks esp
  disk_sums=()
  host_passed=0 host_failed=0
  local capsules stage_status=0 record_file=$dir/efivars/CapsuleUpdateDataHDD-711c703f-c285-4b10-a3b0-36ecbd3c8be2
  mapfile -t capsules < <("$capsule_image" --capsules "$scenario" "$dir/capsules")
  image_size=$("$capsule_image" "$scenario" "$dir/expected.cap")
  "$capsule_stage" stage --esp "$dir/esp" --force --efivars "$dir/efivars" --state "$dir/stage-state" \
    "${capsules[@]}" >"$dir/stage.log" 2>&1 ||
    stage_status=$?
  check "capsule-stage stages ${#capsules[@]} capsules" test "$stage_status" -eq 0
  stored_name=$(ls "$dir/esp")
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

  boot 2
  count_consumer_checks 2
  check_after_retrieval
  local scenario_failed=$((boot_failed[2] + host_failed))
  passed=$((passed + boot_passed[2] + host_passed))
  failed=$((failed + scenario_failed))
  say "$arch_label$(printf '%-19s %-7s checks: host %d/%d, boot 2 %2d/%d; boot %4s s' "$scenario" \
    "$([ "$scenario_failed" -eq 0 ] && echo passed || echo FAILED)" "$host_passed" $((host_passed + host_failed)) \
    "${boot_passed[2]}" $((boot_passed[2] + boot_failed[2])) "${boot_seconds[2]}")"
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

known=(c-consumer capsule-stage)
for row in "${scenario_table[@]}"; do known+=("${row%% *}"); done
for name in "$@"; do
  [[ " ${known[*]} " == *" $name "* ]] || usage_error "unknown scenario $name; the scenarios: ${known[*]}"
done

wanted=("$@")
[ "$demo" = true ] && wanted=(several-capsules)
# The summary names what ran unless every scenario of the architecture did.
summary="All ${arch_label}scenarios"
if [ $# -gt 0 ] || [ "$demo" = true ]; then
  summary="${#wanted[@]} ${arch_label}scenario$([ ${#wanted[@]} -eq 1 ] || echo s) ($(sed 's/ /, /g' <<<"${wanted[*]}"))"
fi

build_host_tools
start=$(date +%s)
for row in "${scenario_table[@]}"; do
  read -r name layout change architectures <<<"$row"
  [ "$architectures" = both ] || [ "$architectures" = "$architecture" ] || continue
  if [ ${#wanted[@]} -gt 0 ] && [[ " ${wanted[*]} " != *" $name "* ]]; then continue; fi
  run_scenario "$name" "$layout" "$change"
done
if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" c-consumer "* ]]; then run_c_consumer_scenario; fi
if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" capsule-stage "* ]]; then run_capsule_stage_scenario; fi
say "$summary took $(($(date +%s) - start)) s; logs and disks in $build/scenarios/"
echo "$summary: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

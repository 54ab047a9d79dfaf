# SPDX-License-Identifier: BSD-2-Clause
# Sourced by the rig's scripts (uboot_rig/uboot_test.sh, linux_test.sh,
# power_cut_test.sh, uboot_cost.sh) from the repository's root: how they run
# U-Boot for QEMU, x86-64 unless select_architecture picks AArch64; the host
# helpers and the consumers' tables they print; the disks; one boot; the host
# checks and the consumers' counts; and the runner that runs each scenario in
# a subshell of its own. What differs between the scripts are hooks each
# defines: put_boot_files (what a boot volume holds, and so which consumer
# boots) and run_scenario (the boots of a scenario and what the host does
# before, between and after them).

export MTOOLS_SKIP_CHECK=1

# The console is the first serial port, on QEMU's standard input and output.
# The clock is pinned and runs on counted instructions, so U-Boot's
# two-second autoboot delay passes at once and a boot takes about a second.
clock_base=2024-05-06T23:05:00

# Sets architecture, qemu_system, qemu_machine (the default machine), rom,
# qemu_options, boot_file (the name under which U-Boot boots an application
# from a disk's \EFI\BOOT folder), default_build (the firmware build of the
# architecture) and arch_label (what leads each result line: nothing on x86-64).
select_architecture() {  # select_architecture x86_64|aarch64
  local processor=()
  architecture=$1
  case $1 in
    x86_64) qemu_system=qemu-system-x86_64 qemu_machine=pc rom=/usr/lib/u-boot/qemu-x86_64/u-boot.rom
            boot_file=BOOTX64.EFI default_build=build/firmware arch_label= ;;
    aarch64) qemu_system=qemu-system-aarch64 qemu_machine=virt rom=/usr/lib/u-boot/qemu_arm64/u-boot.bin
             boot_file=BOOTAA64.EFI default_build=build/firmware-aarch64 arch_label='aarch64 '
             processor=(-cpu cortex-a57) ;;
    *) echo "unknown architecture: $1 (x86_64 or aarch64)" >&2; return 1 ;;
  esac
  qemu_options=(-m 256M -bios "$rom" "${processor[@]}" -nic none -display none -monitor none -serial stdio
                -no-reboot -rtc "base=$clock_base,clock=vm" -icount shift=6,sleep=off)
}
select_architecture x86_64

# Selects the architecture that a leading "--arch NAME" or "--arch=NAME"
# among the arguments names, x86-64 without one, and sets option_words to the
# arguments it took; another name is a usage error.
select_architecture_option() {  # select_architecture_option "$@"
  local name
  case ${1:-} in
    --arch) [ $# -ge 2 ] || usage_error "--arch needs x86_64 or aarch64"; option_words=2 name=$2 ;;
    --arch=*) option_words=1 name=${1#--arch=} ;;
    *) option_words=0; return 0 ;;
  esac
  case $name in
    x86_64 | aarch64) select_architecture "$name" ;;
    *) usage_error "unknown architecture $name (x86_64 or aarch64)" ;;
  esac
}

# --- Host helpers and tables ---------------------------------------------------

# The host helpers (uboot_rig/host/) and tools come from the host build,
# configured here by the "test" preset, as scripts/test.sh configures it,
# when that has not happened yet.
host_build=build/host
expected_capsule_files=$host_build/tools/expected-capsule-files
uboot_variable=$host_build/tools/uboot-variable
capsule_stage=$host_build/tools/capsule-stage
rig_tables=$host_build/tools/rig-tables
fat_cluster_offset=$host_build/tools/fat-cluster-offset

build_host_tools() {  # build_host_tools [TARGET...]: the helpers and capsule-stage, and these
  local log=build/host-tools.log
  mkdir -p build
  { [ -f "$host_build/build.ninja" ] ||
      cmake --preset test
    cmake --build "$host_build" --target expected-capsule-files uboot-variable capsule-stage rig-tables \
      fat-cluster-offset "$@"; } >"$log" 2>&1 || { cat "$log"; return 1; }
}

# The scenarios of test_consumer/scenarios.h that run on this architecture:
# scenario_names[] in the table's order, and scenario_row[NAME], the rest of
# its line (rig-tables prints what each field holds). Before anything else
# runs, to check the names a script is given, the table is that of
# rig-tables as it was built, built first when it is missing or older than
# the table.
read_scenario_table() {
  local lines name rest
  [ -x "$rig_tables" ] && [ ! uboot_rig/test_consumer/scenarios.h -nt "$rig_tables" ] || build_host_tools
  lines=$("$rig_tables" scenarios "$architecture")
  scenario_names=()
  declare -gA scenario_row=()
  while read -r name rest; do
    scenario_names+=("$name")
    scenario_row[$name]=$rest
  done <<<"$lines"
}

# --- Disks -------------------------------------------------------------------

# What the scripts may set before make_disks: the size of each partition
# (room for the 16 MiB capsule), a cache mode for QEMU's virtio disks, and a
# fixed unique GUID for the first EFI system partition.
partition_kib=$((30 * 1024))
disk_cache=
esp_uuid=
first_sector=2048  # of the first partition

declare -A gpt_kinds=(
  [esp]='type=U, name="EFI system"'
  [vars]='type=U, name="EFI system"'
  [boot]='type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, attrs="LegacyBIOSBootable", name="boot"'
  [data]='type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, name="data"'
)
declare -A mbr_kinds=([esp]='type=ef' [vars]='type=ef' [boot]='type=c, bootable' [data]='type=c')

# Lays out the disks of LAYOUT (the form test_consumer/scenarios.h
# describes) in dir and fills volumes[] ("IMAGE@@OFFSET"), volume_names[],
# volume_readonly[], esp_volume (index of the EFI system partition), machine,
# drive_options[] and console_input (what is typed on U-Boot's console). The
# hook put_boot_files VOLUME fills each boot volume.
make_disks() {  # make_disks LAYOUT
  local layout=$1 disk_index=0 spec
  volumes=() volume_names=() volume_readonly=() drive_options=()
  esp_volume=
  machine=$qemu_machine
  console_input=
  local -A bus_disks=()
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
    local image=$dir/disk$disk_index.img first=$first_sector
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
      make_volume "$image" "${parts[$index]}" $((first + index * partition_kib * 2)) "$label"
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
    if [ "$part" = esp ] && [ -n "$esp_uuid" ] && [ "$table" = gpt ]; then kind+=", uuid=$esp_uuid"; fi
    lines+=$'\n'"start=$((first_sector + index * partition_kib * 2)), size=${partition_kib}KiB, $kind"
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
  if [[ $part == esp || $part == boot ]]; then put_boot_files "$volume"; fi
  volumes+=("$volume")
}

# The consumer BOOT_IMAGE of the firmware build as U-Boot boots it, and the
# driver (driver, the build's own unless a scenario builds another) beside it.
put_consumer() {  # put_consumer VOLUME BOOT_IMAGE
  mmd -i "$1" ::/EFI ::/EFI/BOOT
  mcopy -i "$1" "$build/$2" "::/EFI/BOOT/$boot_file"
  mcopy -i "$1" "${driver:-$build/CapsuleFileStore.efi}" ::/CapsuleFileStore.efi
}

# Adds the QEMU options that attach IMAGE as the N-th disk (from 0) of BUS.
attach_disk() {  # attach_disk IMAGE READONLY BUS N
  local image=$1 readonly=$2 bus=$3 number=$4
  local id=$bus$number
  local drive="if=none,id=$id,format=raw,file=$image,readonly=$readonly"
  case $bus in
    virtio) drive_options+=(-drive "if=virtio,format=raw,file=$image,readonly=$readonly${disk_cache:+,cache=$disk_cache}") ;;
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

copy_out() { mcopy -n -i "${volumes[$1]}" "::/$2" "$3"; }  # copy_out VOLUME NAME FILE

# --- Boots -------------------------------------------------------------------

# Boots the machine on its disks (drive_options) with any further QEMU
# options until QEMU exits, or, given a PATTERN, until a line of the serial
# log matches it, when QEMU is killed as a power cut would stop it, or until
# boot_limit seconds have passed. The serial log goes to DIR/NAME.log, QEMU's
# own messages to DIR/NAME.qemu. Sets boot_end[NAME] to exited, failed (QEMU
# exited with an error), stopped (by the pattern) or hung, and
# boot_seconds[NAME].
declare -A boot_end=() boot_seconds=()
boot() {  # boot NAME [PATTERN [QEMU_OPTION...]]
  local name=$1 pattern=${2:-}
  shift $(($# < 2 ? $# : 2))
  boot_number=$name
  local log=$dir/$name.log start status=0 end=exited
  start=$(date +%s%N)
  printf '%s' "$console_input" >"$dir/$name.input"
  : >"$log"  # before QEMU, which opens it in the background, so that it is there to read
  "$qemu_system" -machine "$machine" "${qemu_options[@]}" "${drive_options[@]}" "$@" \
    <"$dir/$name.input" >"$log" 2>"$dir/$name.qemu" &
  local qemu=$! deadline=$((SECONDS + boot_limit))
  while kill -0 "$qemu" 2>/dev/null; do
    if [ -n "$pattern" ] && tr -d '\r' <"$log" | grep -qE "$pattern"; then
      end=stopped
      break
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      end=hung
      break
    fi
    sleep 0.02
  done
  [ "$end" = exited ] || kill -KILL "$qemu" 2>/dev/null || true
  wait "$qemu" 2>/dev/null || status=$?
  [ "$end" != exited ] || [ "$status" -eq 0 ] || end=failed
  # QEMU for AArch64 warns when the processor waits for the reset to take
  # effect with no timer running; that is how every boot ends.
  grep -v '^qemu-system-aarch64: warning: icount sleep disabled and no active timers$' "$dir/$name.qemu" >&2 || true
  local tenths=$((($(date +%s%N) - start) / 100000000))
  boot_seconds[$name]="$((tenths / 10)).$((tenths % 10))"
  boot_end[$name]=$end
  case $end in
    hung) echo "  ${arch_label}${scenario:-}: $name did not end within ${boot_limit}s; serial log: $log" >&2 ;;
    failed) echo "  ${arch_label}${scenario:-}: QEMU failed with status $status in $name; serial log: $log" >&2 ;;
  esac
}

# The lines of boot NAME's serial log without carriage returns.
boot_lines() { tr -d '\r' <"$dir/$1.log"; }

# The test consumer's lines of boot NAME, from its banner on.
consumer_lines() { boot_lines "$1" | sed -n '/^CapsuleFileStore test consumer$/,$p'; }

# --- Checks ------------------------------------------------------------------

# One host check of a scenario's boots, logged in DIR/host.log; counted in
# host_passed and host_failed.
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    host_passed=$((host_passed + 1))
    echo "PASS $what" >>"$dir/host.log"
  else
    host_failed=$((host_failed + 1))
    echo "FAIL $what" >>"$dir/host.log"
    echo "  ${arch_label}$scenario: host after ${boot_number:-no boot}: FAIL $what"
  fi
}

# Counts the test consumer's checks of boot NAME, from its banner to its
# closing count, into consumer_passed and consumer_failed, and notes them in
# the scenario's line; each FAIL is shown, and a boot without its closing
# count counts as one failure.
count_consumer_checks() {  # count_consumer_checks NAME
  local lines summary
  lines=$(consumer_lines "$1" | sed -n '1,/^[0-9]* passed, [0-9]* failed$/p')
  grep -E '^FAIL ' <<<"$lines" | sed "s/^/  ${arch_label}$scenario $1: /" || true
  summary=$(tail -n 1 <<<"$lines")
  if [[ ! $summary =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
    echo "  ${arch_label}$scenario $1: the test consumer printed no closing count; serial log: $dir/$1.log"
    consumer_failed=$((consumer_failed + 1))
    consumer_counts+=("$1 0/1")
    return
  fi
  consumer_passed=$((consumer_passed + BASH_REMATCH[1]))
  consumer_failed=$((consumer_failed + BASH_REMATCH[2]))
  consumer_counts+=("$1 ${BASH_REMATCH[1]}/$((BASH_REMATCH[1] + BASH_REMATCH[2]))")
}

# --- The runner ----------------------------------------------------------------

# Runs each scenario NAME in a subshell of its own: from a fresh
# BUILD_DIR/scenarios/NAME/ (dir), it calls the script's hook run_scenario,
# prints the scenario's line and writes DIR/verdict, "PASSED FAILED"; a
# scenario that stops on an error leaves no verdict and counts one failure.
# Adds up the verdicts in passed and failed.
run_scenarios() {  # run_scenarios NAME...
  local name
  passed=0 failed=0
  for name in "$@"; do
    run_one_scenario "$name" &
    wait "$!" || true
    local verdict=$build/scenarios/$name/verdict scenario_passed scenario_failed
    if [ -f "$verdict" ] && read -r scenario_passed scenario_failed <"$verdict"; then
      passed=$((passed + scenario_passed))
      failed=$((failed + scenario_failed))
    else
      echo "${arch_label}$(printf '%-19s' "$name") FAILED  stopped on an error; logs in $build/scenarios/$name/"
      failed=$((failed + 1))
    fi
  done
}

run_one_scenario() {  # run_one_scenario NAME, in its subshell
  scenario=$1
  dir=$build/scenarios/$scenario
  rm -rf "$dir"
  mkdir -p "$dir"
  host_passed=0 host_failed=0 consumer_passed=0 consumer_failed=0 consumer_counts=() boot_number=
  boot_end=() boot_seconds=()
  run_scenario
  local scenario_passed=$((consumer_passed + host_passed)) scenario_failed=$((consumer_failed + host_failed))
  [ "${quiet:-false}" = true ] || report_scenario "$scenario_failed"
  echo "$scenario_passed $scenario_failed" >"$dir/verdict"
}

# NAME passed|FAILED checks: BOOT P/T, ..., host P/T; boots S s, ...
report_scenario() {  # report_scenario FAILED
  local counts=("${consumer_counts[@]/%/, }") name times=
  for name in $(printf '%s\n' "${!boot_seconds[@]}" | sort); do times+="${times:+, }${boot_seconds[$name]} s"; done
  printf '%s%-19s %-7s checks: %shost %d/%d; %s\n' "$arch_label" "$scenario" \
    "$([ "$1" -eq 0 ] && echo passed || echo FAILED)" "$(printf '%s' "${counts[@]}")" "$host_passed" \
    $((host_passed + host_failed)) "boots ${times:-none}"
}

# "SIZE CRC" of each capsule file, as the consumer reports a capsule it
# handed out that it cannot make again itself (Retrieval::ReportedToHost).
capsule_digests() {  # capsule_digests FILE...
  local file
  for file in "$@"; do
    python3 -c 'import sys, zlib; data = open(sys.argv[1], "rb").read(); print(len(data), "0x%X" % zlib.crc32(data))' "$file"
  done
}

# What the consumer of boot NAME handed out, in the same form.
handed_out() {  # handed_out NAME
  boot_lines "$1" | sed -n 's/^INFO capsule handed out: \([0-9]*\) bytes, CRC-32 \(0x[0-9A-F]*\)$/\1 \2/p'
}

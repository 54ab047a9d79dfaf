#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Runs the linux-* scenarios: a real Linux in the loop. U-Boot for QEMU runs
# the boot script on the ESP (boot.scr), which starts the test consumer
# (\EFI\BOOT\BOOTAA64.EFI), standing in for the platform: it starts
# CapsuleFileStore.efi, which stays resident, and does its part of the boot
# (stages the scenario's set, or nothing), then returns; the script then
# runs U-Boot's boot manager, which boots Boot0001, Debian's kernel with its
# initramfs (the initrd vendor media path and the file) and its command
# line, built on the host into U-Boot's variable file. The init runs the
# scenario's commands (uboot_rig/linux/scenario_commands.sh), prints what
# they print and reboots through U-Boot's ResetSystem; the host checks the
# console and the disk, and a later boot retrieves as in uboot_test.sh.
#
# The linux-* rows of uboot_rig/test_consumer/scenarios.h, which the host
# helper rig-tables prints, are these scenarios and the processors each runs
# on; each is a function run_NAME below.
#
# Usage: uboot_rig/linux_test.sh [--arch aarch64|x86_64] [BUILD_DIR] [SCENARIO...]
#   BUILD_DIR holds the firmware build of that processor (build/firmware-aarch64
#   for aarch64, the default); the Linux goes to build/linux-ARCH/
#   (uboot_rig/linux/make_linux.sh). No SCENARIO runs every one of the processor's.
# Each scenario's disk, serial logs and verdict stay in BUILD_DIR/scenarios/NAME/.
# On aarch64 every result line begins with "aarch64"; the last reads
# "All ARCH linux scenarios: N passed, M failed"; the exit status is 0 only
# when M is 0.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh
source uboot_rig/rig.sh

architecture=aarch64
if [ "${1:-}" = --arch ]; then
  architecture=$2
  shift 2
fi
select_architecture "$architecture"
case $architecture in
  aarch64) default_build=build/firmware-aarch64 kernel_arguments='console=ttyAMA0' ;;
  x86_64) default_build=build/firmware kernel_arguments='console=ttyS0 disable_mtrr_trim acpi=off' ;;
esac
build=${1:-$default_build}
shift || true
linux=build/linux-$architecture
boot_limit=40  # seconds; Linux boots in a few


# --- The disk ----------------------------------------------------------------

# One virtio disk with a GPT and one EFI system partition, whose unique GUID
# is fixed so that the boot options built for it name it. The disk is written
# through to the image, so that what QEMU acknowledged is there and nothing
# else when a boot is killed, as a power cut would stop the machine.
partition_kib=$((80 * 1024))
esp_uuid=5A1E7A0D-4C11-4E5B-9D2A-6C1F0E3B8A10
disk_cache=directsync
esp_sectors=$((partition_kib * 2))
esp_text="VenHw(e61d73b9-a384-4acc-aeab-82e828f3628b)/VenHw(63293792-adf5-9325-b99f-4e0e455c1b1e,00)/HD(1,GPT,$esp_uuid,0x$(printf %x "$first_sector"),$(printf '0x%x' "$esp_sectors"))"
initrd_media='VenMedia(5568e427-68fc-4f3d-ac74-ca555231cc68)'
global_guid=8be4df61-93ca-11d2-aa0d-00e098032b8c

# The hook of make_disks: the test consumer, the driver and the scenario's
# name, then Linux, U-Boot's boot script and its variable file with the boot
# options.
put_boot_files() {  # put_boot_files VOLUME
  put_consumer "$1" TestConsumer.efi
  printf '%s\n' "$scenario" | mcopy -i "$1" - ::/SCENARIO.TXT
  mcopy -i "$1" "$linux/vmlinuz" ::/vmlinuz
  mcopy -i "$1" "$linux/initrd.img" ::/initrd.img
  mcopy -i "$1" "$linux/boot.scr" ::/boot.scr
  make_boot_options
  mcopy -i "$1" "$dir/ubootefi.var" ::/ubootefi.var
}

# Sets disk (the image) and esp (its volume) for the scenario's commands.
make_disk() {
  make_disks esp
  esp=${volumes[$esp_volume]}
  disk=${esp%@@*}
}

# U-Boot's boot script: the platform stand-in, then the boot manager. U-Boot
# 2023.01's bootefi reports a failure even for an application that returns
# EFI_SUCCESS, so only the load decides; a failure powers off.
make_boot_script() {
  cat >"$linux/boot.cmd" <<EOF
echo "platform stand-in: the test consumer, then the boot manager"
if load \${devtype} \${devnum}:\${distro_bootpart} \${kernel_addr_r} efi/boot/${boot_file,,}; then
  bootefi \${kernel_addr_r} \${fdtcontroladdr}
  bootefi bootmgr
fi
echo "platform stand-in: no Linux booted"
poweroff
EOF
  mkimage -A "$([ "$architecture" = aarch64 ] && echo arm64 || echo x86_64)" -T script -C none -d "$linux/boot.cmd" "$linux/boot.scr" >/dev/null
}

# --- Boot options ------------------------------------------------------------

# The efivarfs form of a global variable (the attributes 7, then DATA_FILE) in
# the options folder.
put_global_variable() {  # put_global_variable NAME DATA_FILE
  { printf '\x07\0\0\0'; cat "$2"; } >"$dir/options/$1-$global_guid"
}

utf16() { printf '%s' "$1" | iconv -f utf-8 -t utf-16le; }

# An EFI_LOAD_OPTION: active, the device path made by the host's devpath
# from TEXT, the description and any optional data, as UTF-16 text.
load_option() {  # load_option NUMBER DESCRIPTION TEXT [OPTIONAL_TEXT]
  local path=$dir/options/path$1.bin
  "$host_build/tools/devpath" -- "$3" | xxd -r -p >"$path"
  local size
  size=$(stat -c %s "$path")
  {
    printf '\x01\0\0\0'
    printf "\\x$(printf %02x $((size & 255)))\\x$(printf %02x $((size >> 8)))"
    utf16 "$2"
    printf '\0\0'
    cat "$path"
    [ -z "${4:-}" ] || { utf16 "$4"; printf '\0\0'; }
  } >"$dir/options/Boot$1.bin"
  put_global_variable "Boot$1" "$dir/options/Boot$1.bin"
}

# Boot0001 boots the kernel with its initramfs and command line; the others
# are there for efibootmgr to print: the platform stand-in's file by the
# full path and by the partition alone, as installers write them. With them
# the variable file holds what U-Boot keeps of its own.
make_boot_options() {
  mkdir -p "$dir/options"
  load_option 0001 "Debian GNU/Linux" "$esp_text/\\vmlinuz,$initrd_media/$esp_text/\\initrd.img" \
    "$kernel_arguments loglevel=${LINUX_LOGLEVEL:-1} panic=-1 scenario=$scenario${linux_arguments:+ $linux_arguments}"
  load_option 0002 "Platform stand-in" "$esp_text/\\EFI\\BOOT\\$boot_file"
  load_option 0003 "Platform stand-in, short form" "${esp_text##*/}/\\EFI\\BOOT\\$boot_file"
  printf '\x01\0' >"$dir/options/BootOrder.bin"
  put_global_variable BootOrder "$dir/options/BootOrder.bin"
  # U-Boot adds it at its first start and writes it with the next change.
  printf 'en-US\0' >"$dir/options/PlatformLang.bin"
  put_global_variable PlatformLang "$dir/options/PlatformLang.bin"
  "$host_build/tools/uboot-variable" --write "$dir/ubootefi.var" "$dir"/options/*-"$global_guid"
}

# --- What Linux printed --------------------------------------------------------

linux_said() { boot_lines "$boot_number" | grep -qx "$1"; }

# The output of the first command printed as COMMAND WORDS, without the "| ".
command_output() {
  boot_lines "$boot_number" | awk -v command="COMMAND $1" '
    $0 == command { inside = 1; next }
    inside && /^EXIT / { exit }
    inside { sub(/^\| /, ""); print }'
}

command_status() {
  boot_lines "$boot_number" | awk -v command="COMMAND $1" '
    $0 == command { inside = 1; next }
    inside && /^EXIT / { print $2; exit }'
}

command_exits() { [ "$(command_status "$1")" = "$2" ]; }  # command_exits WORDS STATUS

check_linux_ran() {
  check "Linux ran the scenario's commands and reset through the firmware" linux_said "LINUX done"
  check "the ESP mounted at /boot/efi, vfat, read-write" \
    eval 'boot_lines "$boot_number" | grep -qE "^MOUNT /boot/efi vfat rw,"'
  check "efivarfs mounted, read-only: U-Boot offers no SetVariable at runtime" \
    eval 'boot_lines "$boot_number" | grep -qE "^MOUNT /sys/firmware/efi/efivars efivarfs ro,"'
}

# --- Host-side copies ----------------------------------------------------------

# The ESP's root and the capsule variables as folders standing for the ESP
# and efivarfs, for the host's capsule-stage to judge the same bytes.
copy_staging_out() {
  rm -rf "$dir/host-esp" "$dir/host-efivars"
  mkdir -p "$dir/host-esp" "$dir/host-efivars"
  rm -f "$dir"/CapsuleUpdateData*.bin
  mcopy -n -i "$esp" ::/ubootefi.var "$dir/ubootefi.var"
  local name
  for name in $(mdir -b -i "$esp" ::/ | sed -n 's|^::/\(BIOS_.*\)$|\1|Ip'); do
    mcopy -n -i "$esp" "::/$name" "$dir/host-esp/$name"
  done
  for name in CapsuleUpdateDataHDD CapsuleUpdateData; do
    if "$uboot_variable" "$dir/ubootefi.var" "$name" "$dir/$name.bin"; then
      { printf '\x07\0\0\0'; cat "$dir/$name.bin"; } >"$dir/host-efivars/$name-711c703f-c285-4b10-a3b0-36ecbd3c8be2"
    fi
  done
}

bytes_of() { echo $(od -A n -t x1 -v "$1"); }  # as scenario_commands.sh prints them

# The record the driver printed in boot boot1 (its RECORD lines), as bytes_of prints them.
recorded_bytes() {
  boot_lines boot1 | sed -n 's/^RECORD //p' | tr 'A-F' 'a-f' | paste -sd ' '
}

# --- Scenarios -------------------------------------------------------------------

# Boot 1: the driver stages the set and Linux's capsule-stage status reports
# it as the host's does on the same bytes, and check finds the driver and
# the path a staging from Linux would take; boot boot2 retrieves it.
run_linux_status() {
  make_staged_capsules
  boot boot1
  count_consumer_checks boot1
  check_linux_ran
  copy_staging_out
  local efivars=/sys/firmware/efi/efivars
  check "capsule-stage status in Linux: a sound staging pending (exit 0)" command_exits "capsule-stage status" 0
  check "capsule-stage check finds the driver's revision variable" eval \
    'command_output "capsule-stage check /boot/efi/CAPSULES/FMP.CAP" |
       grep -qx "pass  driver: CapsuleFileStore.efi revision 0x1004 started in this boot"'
  check "capsule-stage check finds efivarfs read-only and stages through U-Boot's variable file" eval \
    'command_output "capsule-stage check /boot/efi/CAPSULES/FMP.CAP" |
       grep -q "^pass  variables /boot/efi/ubootefi.var: efivarfs is read-only, so the record goes into"'
  # Under U-Boot efivarfs is read-only, so Linux reads the record from
  # U-Boot's variable file, which holds the same bytes.
  "$capsule_stage" status --esp "$dir/host-esp" --force --efivars "$dir/host-efivars" --state "$dir/no-state" 2>&1 |
    sed "s|$dir/host-esp|/boot/efi|g; s|$dir/host-efivars/CapsuleUpdateDataHDD-[-0-9a-f]*|/boot/efi/ubootefi.var (CapsuleUpdateDataHDD)|g" \
      >"$dir/host-status.txt" || true
  command_output "capsule-stage status" >"$dir/linux-status.txt"
  check "its report is the host's capsule-stage status on the same bytes" cmp -s "$dir/linux-status.txt" "$dir/host-status.txt"
  check "the record in efivarfs byte for byte as the driver recorded it" eval \
    '[ "$(command_output "bytes_of $efivars/CapsuleUpdateDataHDD-711c703f-c285-4b10-a3b0-36ecbd3c8be2")" = "07 00 00 00 $(recorded_bytes)" ]'
  check "CapsuleUpdateData in efivarfs: attributes 7, 8 zero bytes" eval \
    '[ "$(command_output "bytes_of $efivars/CapsuleUpdateData-711c703f-c285-4b10-a3b0-36ecbd3c8be2")" = "07 00 00 00 00 00 00 00 00 00 00 00" ]'
  boot boot2
  count_consumer_checks boot2
  copy_staging_out
  check "no capsule file left, the record gone" eval '[ -z "$(ls "$dir/host-esp")" ] && [ ! -e "$dir/CapsuleUpdateDataHDD.bin" ] || false'
}

# x86-64, boot boot1: the driver stages the set; Linux finds its virtual mode
# refused and no efivarfs, the ESP read-write; boot boot2 retrieves the set.
run_linux_no_runtime() {
  boot boot1
  count_consumer_checks boot1
  check "Linux ran the scenario's commands and reset through the firmware" linux_said "LINUX done"
  check "the ESP mounted at /boot/efi, vfat, read-write" \
    eval 'boot_lines boot1 | grep -qE "^MOUNT /boot/efi vfat rw,"'
  check "Linux: U-Boot refused SetVirtualAddressMap (EFI_INVALID_PARAMETER)" eval \
    '[ "$(command_output "sh -c dmesg | grep -o \"Unable to switch EFI into virtual mode.*\"")" = "Unable to switch EFI into virtual mode (status=8000000000000002)!" ]'
  check "without runtime services: efivarfs does not load, nothing mounted there" eval \
    'linux_said "LINUX insmod efivarfs failed" && ! boot_lines boot1 | grep -q "^MOUNT /sys/firmware/efi/efivars"'
  boot boot2
  count_consumer_checks boot2
  copy_staging_out
  check "no capsule file left, the record gone" eval '[ -z "$(ls "$dir/host-esp")" ] && [ ! -e "$dir/CapsuleUpdateDataHDD.bin" ] || false'
}

# The first device path of an EFI_LOAD_OPTION's FilePathList, in the
# bytes_of form and ended by End Entire: after the attributes and the list's
# length come the UTF-16 description and its NUL, then the list, whose
# instances are parted by End This Instance nodes.
first_device_path() {  # first_device_path BYTES
  local -a bytes
  read -ra bytes <<<"$1"
  local offset=6
  while [ "${bytes[$offset]}${bytes[$((offset + 1))]}" != 0000 ]; do offset=$((offset + 2)); done
  local start=$((offset + 2))
  offset=$start
  while [ "${bytes[$offset]}" != 7f ]; do offset=$((offset + 16#${bytes[$((offset + 3))]}${bytes[$((offset + 2))]})); done
  echo "${bytes[*]:$start:$((offset - start))} 7f ff 04 00"
}

# Boot 1: every boot option U-Boot holds, as efibootmgr prints it in Linux,
# converts through devpath to the bytes efivarfs holds.
run_linux_efibootmgr() {
  boot boot1
  count_consumer_checks boot1
  check_linux_ran
  local efivars=/sys/firmware/efi/efivars
  check "efibootmgr -v in Linux (exit 0)" command_exits "efibootmgr -v" 0
  local pipeline="sh -c set -o pipefail; efibootmgr -v | devpath --efibootmgr -"
  check "efibootmgr -v | devpath --efibootmgr -: every entry converts (exit 0)" command_exits "$pipeline" 0
  local -a converted
  mapfile -t converted < <(command_output "$pipeline" | grep -vE '^devpath: ' | tr 'A-F' 'a-f')
  local index=0 option
  for option in "$dir"/options/Boot[0-9]*.bin; do
    local number=${option##*/Boot}
    number=${number%.bin}
    local held
    held=$(command_output "bytes_of $efivars/Boot$number-$global_guid")
    check "Boot$number in efivarfs: the bytes built on the host" \
      eval '[ "$held" = "07 00 00 00 $(bytes_of "$option")" ]'
    # efibootmgr 17 prints the first device path of an option alone.
    check "Boot$number through efibootmgr and devpath: its first device path's bytes" \
      eval '[ "${converted[$index]:-}" = "$(first_device_path "$(bytes_of "$option")")" ]'
    index=$((index + 1))
  done
}

# --- Stagings from Linux ---------------------------------------------------------

# The two capsules Linux stages, also in \CAPSULES on the ESP: one made by
# mkeficapsule (a firmware-management capsule of a 3 KiB image, unsigned)
# and the test capsule of the linux-stage row.
make_staged_capsules() {
  mkdir -p "$dir/new"
  seq 1 800 >"$dir/payload.bin"
  mkeficapsule --index 1 --instance 0 --guid 058b7d83-50d5-4c47-a195-60d86ad341c4 "$dir/payload.bin" \
    "$dir/new/FMP.CAP" >/dev/null
  mv "$("$expected_capsule_files" --capsules linux-stage "$dir/new")" "$dir/new/TEST.CAP"
  mmd -i "$esp" ::/CAPSULES
  mcopy -i "$esp" "$dir/new/FMP.CAP" "$dir/new/TEST.CAP" ::/CAPSULES/
}

# Every variable of the ESP's variable file but the capsule ones.
other_variables() {
  mcopy -n -i "$esp" ::/ubootefi.var "$dir/other.var"
  "$uboot_variable" --list "$dir/other.var" | grep -v '^711C703F-C285-4B10-A3B0-36ECBD3C8BE2 '
}

uboot_loaded_its_variables() { ! boot_lines "$1" | grep -qE 'Invalid EFI variables file|Failed to load EFI variables'; }

# Boot 1: Linux stages the two capsules through U-Boot's variable file, the
# staging pending at once; boot boot2 hands them out byte for byte.
run_linux_stage() {
  make_staged_capsules
  other_variables >"$dir/variables-before.txt"
  boot boot1
  count_consumer_checks boot1
  check_linux_ran
  check "capsule-stage stage in Linux (exit 0)" command_exits "capsule-stage stage --state /boot/efi/STAGING.TXT /boot/efi/CAPSULES/FMP.CAP /boot/efi/CAPSULES/TEST.CAP" 0
  check "capsule-stage status in Linux: a sound staging pending (exit 0)" \
    command_exits "capsule-stage status --state /boot/efi/STAGING.TXT" 0
  copy_staging_out
  local files
  files=$(ls "$dir/host-esp")
  check "one capsule file, the combined image of the two capsules" eval \
    '[ "$(wc -w <<<"$files")" -eq 1 ] && cmp -s "$dir/host-esp/$files" <(printf "LSPC\x01\x02"; head -c 10 /dev/zero; cat "$dir/new/FMP.CAP" "$dir/new/TEST.CAP")'
  check "the record in the variable file names it, with its size" eval \
    '"$capsule_stage" status --esp "$dir/host-esp" --force --efivars "$dir/host-efivars" >/dev/null'
  check "CapsuleUpdateData in the variable file: 8 zero bytes" cmp -s "$dir/CapsuleUpdateData.bin" <(head -c 8 /dev/zero)
  check "every other variable byte for byte as before" cmp -s "$dir/variables-before.txt" <(other_variables)
  boot boot2 '^INFO handing the boot on to Linux$'  # when nothing waits, not into Linux again
  count_consumer_checks boot2
  check "U-Boot loads its variable file without complaint" uboot_loaded_its_variables boot2
  check "the retrieval hands out both capsules byte for byte" \
    eval '[ "$(handed_out boot2)" = "$(capsule_digests "$dir/new/FMP.CAP" "$dir/new/TEST.CAP")" ]'
  copy_staging_out
  check "no capsule file left, the record gone" eval '[ -z "$(ls "$dir/host-esp")" ] && [ ! -e "$dir/CapsuleUpdateDataHDD.bin" ] || false'
  check "every other variable still byte for byte as before" cmp -s "$dir/variables-before.txt" <(other_variables)
}

# The bytes_of form of UTF-16 TEXT, without a NUL.
utf16_bytes() { echo $(utf16 "$1" | od -A n -t x1 -v); }

# The result variable of capsule file FILE as the platform stand-in writes
# it (uboot_rig/test_consumer/capsule_results.h), with the time and the
# status it reports, both as bytes_of prints them, and, for the
# firmware-management capsule, its first payload's image type and index and
# the name of the file the capsules came from.
expected_result() {  # expected_result FILE TIME STATUS [INDEX TYPE_BYTES RECORD_NAME]
  local guid size=48
  guid=$(head -c 16 "$1" | od -A n -t x1 -v)
  local fmp=
  if [ $# -gt 3 ]; then
    local name
    name="$(utf16_bytes "$6") 00 00"
    fmp="01 00 00 $(printf %02x "$4") $5 $name 00 00"
    size=$((48 + 20 + ($(wc -w <<<"$name") + 2)))
  fi
  echo $(printf '%02x %02x 00 00 00 00 00 00' $((size & 255)) $((size >> 8))) $guid "$2" "$3" $fmp
}

# Boot 1: Linux stages the two capsules; boot boot2 hands them out, the platform
# stand-in writes their results (the first applied, the second refused with
# EFI_INCOMPATIBLE_VERSION) and goes on into Linux, where capsule-stage
# status reports each capsule's result.
run_linux_results() {
  make_staged_capsules
  boot boot1
  count_consumer_checks boot1
  check_linux_ran
  check "capsule-stage stage in Linux (exit 0)" command_exits "capsule-stage stage --state /boot/efi/STAGING.TXT /boot/efi/CAPSULES/FMP.CAP /boot/efi/CAPSULES/TEST.CAP" 0
  boot boot2
  count_consumer_checks boot2
  check "U-Boot loads its variable file without complaint" uboot_loaded_its_variables boot2
  check "the retrieval hands out both capsules byte for byte" \
    eval '[ "$(handed_out boot2)" = "$(capsule_digests "$dir/new/FMP.CAP" "$dir/new/TEST.CAP")" ]'
  check "Linux ran after the retrieval" linux_said "LINUX done"
  local report=39b68c46-f7fb-441b-b6ec-16b0f69821f3 efivars=/sys/firmware/efi/efivars
  local time record_name
  # The time the results carry is U-Boot's; it is taken from what Linux read.
  time=$(command_output "bytes_of $efivars/Capsule0000-$report" | cut -d ' ' -f 29-44)
  record_name=$(boot_lines boot2 | sed -n 's/^INFO capsule file: //p')
  check "Capsule0000 in efivarfs: the mkeficapsule capsule applied, its payload's image" eval \
    '[ "$(command_output "bytes_of $efivars/Capsule0000-$report")" = "07 00 00 00 $(expected_result "$dir/new/FMP.CAP" "$time" "00 00 00 00 00 00 00 00" 1 "83 7d 8b 05 d5 50 47 4c a1 95 60 d8 6a d3 41 c4" "$record_name")" ]'
  check "Capsule0001 in efivarfs: the test capsule refused, EFI_INCOMPATIBLE_VERSION" eval \
    '[ "$(command_output "bytes_of $efivars/Capsule0001-$report")" = "07 00 00 00 $(expected_result "$dir/new/TEST.CAP" "$time" "19 00 00 00 00 00 00 80")" ]'
  check "CapsuleLast names Capsule0001, CapsuleMax CapsuleFFFF" eval \
    '[ "$(command_output "bytes_of $efivars/CapsuleLast-$report")" = "07 00 00 00 $(utf16_bytes Capsule0001)" ] &&
     [ "$(command_output "bytes_of $efivars/CapsuleMax-$report")" = "07 00 00 00 $(utf16_bytes CapsuleFFFF)" ]'
  check "capsule-stage status reports each capsule's result" eval \
    'command_output "capsule-stage status --state /boot/efi/STAGING.TXT" | grep -q ": applied$" &&
     command_output "capsule-stage status --state /boot/efi/STAGING.TXT" | grep -q ": failed: Incompatible Version$"'
}

# --- Cuts --------------------------------------------------------------------------

cut_count=10

# What a cut's next boot handed out: previous (the driver's set), new (the
# set Linux was staging), refused (nothing: no record waited, or the
# retrieval refused the file) or wrong (anything else, or U-Boot failed to
# load its variable file).
cut_outcome() {
  local given
  given=$(handed_out boot2)
  if ! uboot_loaded_its_variables boot2; then
    echo wrong
  elif [ -z "$given" ]; then
    echo refused
  elif [ "$given" = "$previous_digests" ]; then
    echo previous
  elif [ "$given" = "$new_digests" ]; then
    echo new
  else
    echo wrong
  fi
}

# The staging's length in Linux, from its TIME lines, in seconds.
staging_seconds() {
  boot_lines boot1 | awk '$1 == "TIME" { t[$2] = $3 } END { printf "%.3f", t["end"] - t["start"] }'
}

# Boot 1: the driver stages its set, then Linux stages the two capsules over
# it, cut at instants spread over the staging's length in a clean run; the
# boot after every cut hands out one set whole or nothing, and U-Boot loads
# its variable file. Each cut runs on a fresh disk, which stays in
# cut-N/ only when the outcome is wrong.
run_linux_cuts() {
  mkdir -p "$dir/previous"
  previous_digests=$(capsule_digests $("$expected_capsule_files" --capsules linux-cuts "$dir/previous"))
  make_staged_capsules
  new_digests=$(capsule_digests "$dir/new/FMP.CAP" "$dir/new/TEST.CAP")
  boot boot1
  count_consumer_checks boot1
  check_linux_ran
  check "capsule-stage stage in Linux, not cut (exit 0)" command_exits "capsule-stage stage --state /boot/efi/STAGING.TXT /boot/efi/CAPSULES/FMP.CAP /boot/efi/CAPSULES/TEST.CAP" 0
  boot boot2
  count_consumer_checks boot2
  check "not cut, the next boot hands out the new set" eval '[ "$(cut_outcome)" = new ]'
  local length
  length=$(staging_seconds)
  declare -A outcomes=([previous]=0 [new]=0 [refused]=0 [wrong]=0)
  local index
  for ((index = 0; index < cut_count; index++)); do
    local instant
    instant=$(awk -v span="$length" -v i="$index" -v n="$cut_count" 'BEGIN { printf "%.4f", span * i / (n - 1) }')
    local cut_dir=$build/scenarios/$scenario/cut-$index
    dir=$cut_dir
    mkdir -p "$dir"
    linux_arguments="cut=$instant" make_disk
    make_staged_capsules
    boot boot1 '^CUT$'
    boot boot2 '^INFO handing the boot on to Linux$'
    local outcome
    outcome=$(cut_outcome)
    outcomes[$outcome]=$((outcomes[$outcome] + 1))
    echo "$outcome at ${instant}s of ${length}s" >"$dir/verdict"
    [ "$outcome" = wrong ] || rm "$disk"  # kept where it tells something
    dir=$build/scenarios/$scenario
  done
  check "no cut leaves a wrong outcome" test "${outcomes[wrong]}" -eq 0
  echo "$cut_count cuts: ${outcomes[previous]} previous, ${outcomes[new]} new, ${outcomes[refused]} refused, ${outcomes[wrong]} wrong" \
    >"$build/scenarios/$scenario/cuts"
}

# The hook of run_scenarios.
run_scenario() {
  make_disk
  "run_${scenario//-/_}"
}

read_scenario_table
linux_scenarios=()
for name in "${scenario_names[@]}"; do [[ ${scenario_row[$name]} != linux* ]] || linux_scenarios+=("$name"); done
for name in "$@"; do
  [[ " ${linux_scenarios[*]} " == *" $name "* ]] ||
    usage_error "unknown scenario $name; the $architecture linux scenarios: ${linux_scenarios[*]}"
done
build_host_tools devpath
uboot_rig/linux/make_linux.sh "$architecture" "$linux"
make_boot_script

wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${linux_scenarios[@]}")
start=$(date +%s)
run_scenarios "${wanted[@]}"
for name in "${wanted[@]}"; do [ ! -f "$build/scenarios/$name/cuts" ] || cat "$build/scenarios/$name/cuts"; done
echo "All $architecture linux scenarios took $(($(date +%s) - start)) s; logs and disks in $build/scenarios/"
echo "All $architecture linux scenarios: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

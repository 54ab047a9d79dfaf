# SPDX-License-Identifier: BSD-2-Clause
# Sourced by uboot_rig/uboot_test.sh, uboot_rig/linux_test.sh,
# uboot_rig/power_cut_test.sh and uboot_rig/uboot_cost.sh from the repository's
# root: how they run U-Boot for QEMU, x86-64 unless select_architecture picks
# AArch64, the host tools that read what the boots leave on the disks, and
# the scenarios' host checks.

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

# QEMU for AArch64 warns when the processor waits for the reset to take
# effect with no timer running; that is how every boot ends. Copies the rest
# of a boot's QEMU messages to standard error.
show_qemu_messages() {  # show_qemu_messages FILE
  grep -v '^qemu-system-aarch64: warning: icount sleep disabled and no active timers$' "$1" >&2 || true
}

# The host tools come from the host build (tools/uboot/), configured here by
# the "test" preset, as scripts/test.sh configures it, when that has not
# happened yet.
host_build=build/host
capsule_image=$host_build/tools/capsule-image
uboot_variable=$host_build/tools/uboot-variable
capsule_stage=$host_build/tools/capsule-stage

build_host_tools() {
  local log=build/host-tools.log
  mkdir -p build
  { [ -f "$host_build/build.ninja" ] ||
      cmake --preset test
    cmake --build "$host_build" --target capsule-image uboot-variable capsule-stage; } >"$log" 2>&1 || { cat "$log"; return 1; }
}

# One host check of a scenario's boots, logged in DIR/host.log, where dir is
# the scenario's folder; counted in host_passed and host_failed.
check() {  # check DESCRIPTION COMMAND...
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

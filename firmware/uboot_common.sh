# Sourced by firmware/uboot_test.sh, firmware/linux_test.sh,
# firmware/power_cut_test.sh and firmware/uboot_cost.sh from the repository's
# root: how they run U-Boot for QEMU, x86-64 unless select_architecture picks
# AArch64, the host tools that read what the boots leave on the disks, and
# the scenarios' host checks.

export MTOOLS_SKIP_CHECK=1

# The console is the first serial port, on QEMU's standard input and output.
# The clock is pinned and runs on counted instructions, so U-Boot's
# two-second autoboot delay passes at once and a boot takes about a second.
clock_base=2024-05-06T23:05:00

# Sets qemu_system, qemu_machine (the default machine), rom, qemu_options and
# boot_file, the name under which U-Boot boots an application from a disk's
# \EFI\BOOT folder.
select_architecture() {  # select_architecture x86_64|aarch64
  local processor=()
  case $1 in
    x86_64) qemu_system=qemu-system-x86_64 qemu_machine=pc rom=/usr/lib/u-boot/qemu-x86_64/u-boot.rom
            boot_file=BOOTX64.EFI ;;
    aarch64) qemu_system=qemu-system-aarch64 qemu_machine=virt rom=/usr/lib/u-boot/qemu_arm64/u-boot.bin
             boot_file=BOOTAA64.EFI processor=(-cpu cortex-a57) ;;
    *) echo "unknown architecture: $1 (x86_64 or aarch64)" >&2; return 1 ;;
  esac
  qemu_options=(-m 256M -bios "$rom" "${processor[@]}" -nic none -display none -monitor none -serial stdio
                -no-reboot -rtc "base=$clock_base,clock=vm" -icount shift=6,sleep=off)
}
select_architecture x86_64

# The host tools come from the host build (tools/uboot/), configured here as
# scripts/test.sh configures it when that has not happened yet.
host_build=build/host
capsule_image=$host_build/tools/capsule-image
uboot_variable=$host_build/tools/uboot-variable
capsule_stage=$host_build/tools/capsule-stage

build_host_tools() {
  local log=build/host-tools.log
  mkdir -p build
  { [ -f "$host_build/build.ninja" ] ||
      cmake -S . -B "$host_build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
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

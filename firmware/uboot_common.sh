# Sourced by firmware/uboot_test.sh and firmware/power_cut_test.sh from the
# repository's root: how both run U-Boot for QEMU x86-64, and the host tools
# that read what the boots leave on the disks.

rom=/usr/lib/u-boot/qemu-x86_64/u-boot.rom
export MTOOLS_SKIP_CHECK=1

# The console is the first serial port, on QEMU's standard input and output.
# The clock is pinned and runs on counted instructions, so U-Boot's
# two-second autoboot delay passes at once and a boot takes about a second.
clock_base=2024-05-06T23:05:00
qemu_options=(-m 256M -bios "$rom" -nic none -display none -monitor none -serial stdio -no-reboot
              -rtc "base=$clock_base,clock=vm" -icount shift=6,sleep=off)

build_host_tools() {  # build_host_tools BUILD_DIR
  clang++ -std=c++17 -O2 -Wall -Wextra -Werror -I. firmware/host_tools/capsule_image.cpp \
    firmware/test_consumer/capsule_set.cpp firmware/test_consumer/scenarios.cpp -o "$1/capsule-image"
  clang++ -std=c++17 -O2 -Wall -Wextra -Werror -I. firmware/host_tools/uboot_variable.cpp -o "$1/uboot-variable"
}

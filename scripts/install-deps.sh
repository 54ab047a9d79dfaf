#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Installs what the builds and tests need on a fresh Debian machine, only when
# missing: the host toolchain, GoogleTest, libFuzzer (libclang-rt-14-dev,
# matching clang 14), Google Benchmark with libuuid and Python for the
# benchmarks, OpenSSL's library for capsule-stage's signature checks, with
# the openssl command and U-Boot's mkeficapsule (u-boot-tools) that make the
# keys and capsules of its tests, the firmware cross toolchain (clang,
# lld-link, llvm-objdump), and QEMU for x86-64 and for Arm with U-Boot, FAT
# and GPT tools and xxd for the tests in real firmware; for the Linux booted
# in them (uboot_rig/linux_test.sh) the arm64 C++ library and start-up files of
# Debian's cross compiler, cpio for the initramfs and U-Boot's mkimage for its
# boot script; scdoc for the man pages, bash-completion, and debhelper,
# lintian and pkg-config for the Debian packages' test.
# Runs unattended, as root or through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh
takes_no_arguments "$@"

packages=(cmake ninja-build clang lld llvm libclang-rt-14-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
          uuid-dev python3 libssl-dev openssl u-boot-tools qemu-system-x86 qemu-system-arm u-boot-qemu mtools dosfstools
          fdisk xxd g++-aarch64-linux-gnu cpio scdoc bash-completion man-db build-essential debhelper dpkg-dev lintian
          pkg-config)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

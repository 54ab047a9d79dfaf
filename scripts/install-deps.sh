#!/usr/bin/env bash
# Installs what the builds and tests need on a fresh Debian machine, only when missing.
set -euo pipefail

packages=(cmake ninja-build clang lld libgtest-dev libgmock-dev libbenchmark-dev
          qemu-system-x86 u-boot-qemu mtools dosfstools fdisk)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Makes the Linux that uboot_rig/linux_test.sh boots under U-Boot: Debian's
# kernel and an initramfs holding busybox, efibootmgr with its libraries,
# capsule-stage and devpath built for that processor, and the init
# (uboot_rig/linux/init) with the scenarios' commands
# (uboot_rig/linux/scenario_commands.sh).
# Debian's packages are fetched with apt-get download, which checks each
# against the archive's signed indexes, and unpacked into DIR, never
# installed; for another processor than this machine's, its architecture is
# added to dpkg first. They are fetched again only when the archive offers
# other versions.
# Usage: uboot_rig/linux/make_linux.sh aarch64|x86_64 DIR
# Leaves DIR/vmlinuz and DIR/initrd.img.
set -euo pipefail
cd "$(dirname "$0")/../.."

architecture=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)  # the builds below run in other folders
case $architecture in
  aarch64) debian=arm64 toolchain=(--toolchain uboot_rig/linux/toolchain-linux-aarch64.cmake -DCFS_LINUX_ROOT="$dir/root") ;;
  x86_64) debian=amd64 toolchain=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXE_LINKER_FLAGS=-static) ;;
  *) echo "unknown architecture: $architecture (aarch64 or x86_64)" >&2; exit 2 ;;
esac
# The kernel's metapackage names the current image package; efibootmgr
# comes with the libraries it and they depend on.
packages=(busybox-static efibootmgr libefiboot1 libefivar1 libpopt0 libc6 libgcc-s1 libssl-dev)
# The modules the init loads: the disk, the ESP's file system and efivarfs.
modules=(virtio_pci virtio_blk vfat nls_cp437 nls_ascii efivarfs)
apt_options=(-o DPkg::Lock::Timeout=300 -o APT::Get::Assume-Yes=true)

# The multiarch folder of the processor's headers and libraries.
gcc_triplet() { echo "$architecture-linux-gnu"; }

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# --- Packages ----------------------------------------------------------------

if [ "$(dpkg --print-architecture)" != "$debian" ] && ! dpkg --print-foreign-architectures | grep -qx "$debian"; then
  "${as_root[@]}" dpkg --add-architecture "$debian"
  "${as_root[@]}" apt-get "${apt_options[@]}" update -qq
fi
candidate() { apt-cache policy "$1:$debian" 2>/dev/null | sed -n 's/^  Candidate: //p'; }
[ -n "$(candidate "linux-image-$debian")" ] || "${as_root[@]}" apt-get "${apt_options[@]}" update -qq
kernel_package=$(apt-cache depends "linux-image-$debian:$debian" | sed -n "s/^  Depends: \(linux-image-[^:]*\).*/\1/p" | head -n 1)
[ -n "$kernel_package" ] || { echo "no kernel package for $debian in the apt indexes" >&2; exit 1; }
packages+=("$kernel_package")

wanted=$(for package in "${packages[@]}"; do echo "$package:$debian=$(candidate "$package")"; done)
if [ "$wanted" != "$(cat "$dir/packages.txt" 2>/dev/null)" ]; then
  rm -rf "$dir/debs"
  mkdir -p "$dir/debs"
  # apt downloads as its own user where it can write.
  if id _apt >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then chown _apt "$dir/debs"; fi
  (cd "$dir/debs" && apt-get "${apt_options[@]}" download $wanted) >"$dir/download.log" 2>&1 ||
    { cat "$dir/download.log" >&2; exit 1; }
  echo "$wanted" >"$dir/packages.txt"
fi
rm -rf "$dir/root"
mkdir -p "$dir/root"
for deb in "$dir"/debs/*.deb; do dpkg-deb -x "$deb" "$dir/root"; done
kernel_version=$(basename "$dir"/root/lib/modules/*)

# --- capsule-stage and devpath for that processor ------------------------------

# The tools alone, as a packager builds them, with OpenSSL's static library
# of that processor (libssl-dev, unpacked above).
tools=$dir/tools
if ! { [ -f "$tools/build.ninja" ] ||
         cmake -S . -B "$tools" -G Ninja "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DCFS_TESTS=OFF \
           -DCFS_MAN_PAGES=OFF -DOPENSSL_ROOT_DIR="$dir/root/usr" -DOPENSSL_USE_STATIC_LIBS=TRUE \
           -DCMAKE_CXX_FLAGS="-isystem $dir/root/usr/include/$(gcc_triplet)"
       cmake --build "$tools" --target capsule-stage devpath; } >"$dir/tools.log" 2>&1; then
  cat "$dir/tools.log" >&2
  exit 1
fi

# --- The initramfs -------------------------------------------------------------

tree=$dir/initramfs
rm -rf "$tree"
mkdir -p "$tree"/{bin,dev,proc,sys,tmp,boot/efi,lib/modules}
cp "$dir/root/bin/busybox" "$dir/root/bin/efibootmgr" "$tools/tools/capsule-stage" "$tools/tools/devpath" "$tree/bin/"
# The libraries, without the character-set converters and documentation.
(cd "$dir/root" && find lib usr/lib -path '*/gconv' -prune -o -path lib/modules -prune -o \( -type f -o -type l \) \
   -name '*.so*' -print) | while read -r library; do
  mkdir -p "$tree/$(dirname "$library")"
  cp -P "$dir/root/$library" "$tree/$library"
done

# Each module after those it depends on, as its .modinfo section names them.
module_file() { find "$dir/root/lib/modules/$kernel_version" -name "$1.ko" | head -n 1; }
loaded=()
add_module() {
  local name=$1 file dependency
  [[ " ${loaded[*]} " != *" $name "* ]] || return 0
  file=$(module_file "$name")
  [ -n "$file" ] || { echo "no module $name in $kernel_package" >&2; return 1; }
  for dependency in $(tr '\0' '\n' <"$file" | sed -n 's/^depends=//p' | tr ',' ' '); do
    add_module "$dependency"
  done
  cp "$file" "$tree/lib/modules/"
  loaded+=("$name")
}
for module in "${modules[@]}"; do add_module "$module"; done
printf '%s\n' "${loaded[@]}" >"$tree/lib/modules/order"

cp uboot_rig/linux/init "$tree/init"
cp uboot_rig/linux/scenario_commands.sh "$tree/bin/"
chmod 755 "$tree/init"
(cd "$tree" && find . | LC_ALL=C sort | cpio -o -H newc --quiet -R 0:0) | gzip -1 >"$dir/initrd.img"
cp "$dir/root/boot/vmlinuz-$kernel_version" "$dir/vmlinuz"

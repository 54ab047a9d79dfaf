#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Builds the Debian packages as a packager would, from a copy of the tree in
# build/package/src (dpkg-buildpackage -us -uc -b: the tools, built and
# tested with the distribution's compiler, the headers and both firmware
# images), checks them with lintian and by their contents, checks that the
# packaged firmware images are byte for byte those of the test's own builds
# (build/firmware, build/firmware-aarch64: another tree, another time),
# then installs them with dpkg -i, runs the installed tools, compiles a C
# file against the installed headers through pkg-config and a CMake project
# through find_package, and removes the packages again.
# Usage: scripts/package-test.sh
# Ends with "Packages: N passed, M failed"; the exit status is 0 only when M is 0.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh
takes_no_arguments "$@"

work=build/package
packages=(capsule-file-store-tools capsule-file-store-dev capsule-file-store-efi)
passed=0
failed=0

check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@" >>"$work/checks.log" 2>&1; then
    passed=$((passed + 1))
    echo "ok $what"
  else
    failed=$((failed + 1))
    echo "FAIL $what (see $work/checks.log)"
  fi
}

# The tree as a fresh clone holds it: tracked files and new ones not ignored.
rm -rf "$work"
mkdir -p "$work/src"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/src"
: >"$work/checks.log"

# Checked once the log's folder exists: in a fresh clone it does not before.
version=$(sed -n 's/^project(CapsuleFileStore VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
check "debian/changelog carries the project's version $version" \
  test "$(dpkg-parsechangelog -l debian/changelog -S Version)" = "$version"

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
echo "Building the packages (log: $work/build.log)"
if ! (cd "$work/src" && dpkg-buildpackage -us -uc -b -j"$jobs") >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log"
  echo "0 passed, 1 failed"
  exit 1
fi
debs=()
for package in "${packages[@]}"; do debs+=("$work/${package}_${version}_$([ "$package" = capsule-file-store-tools ] && dpkg --print-architecture || echo all).deb"); done
check "lintian reports no error" lintian --fail-on error "${debs[@]}"

# What each package holds, besides its doc folder.
declare -A contents=(
  [capsule-file-store-tools]="./usr/bin/capsule-file ./usr/bin/capsule-stage ./usr/bin/devpath
./usr/share/bash-completion/completions/capsule-file ./usr/share/bash-completion/completions/capsule-stage
./usr/share/bash-completion/completions/devpath ./usr/share/man/man1/capsule-file.1.gz
./usr/share/man/man1/capsule-stage.1.gz ./usr/share/man/man1/devpath.1.gz"
  [capsule-file-store-dev]="./usr/include/capsule_file_store/formats.h ./usr/include/capsule_file_store/protocol.h
./usr/share/cmake/CapsuleFileStore/CapsuleFileStoreConfig.cmake
./usr/share/cmake/CapsuleFileStore/CapsuleFileStoreConfigVersion.cmake
./usr/share/cmake/CapsuleFileStore/CapsuleFileStoreTargets.cmake ./usr/share/pkgconfig/capsule-file-store.pc"
  [capsule-file-store-efi]="./usr/share/capsule-file-store/aarch64/CapsuleFileStore.efi
./usr/share/capsule-file-store/x86_64/CapsuleFileStore.efi"
)
files_of() { dpkg-deb -c "$1" | awk '$6 !~ /\/$/ && $6 !~ /^\.\/usr\/share\/doc\// { print $6 }' | sort | paste -sd ' '; }
for index in "${!packages[@]}"; do
  package=${packages[$index]}
  check "$package holds its files" test "$(files_of "${debs[$index]}")" = "$(tr '\n' ' ' <<<"${contents[$package]}" | xargs -n1 | sort | paste -sd ' ')"
done

# Each component of the packager's tools build installs alone under a prefix and DESTDIR.
for component in tools headers docs; do
  rm -rf "$work/component"
  check "cmake --install --component $component with a prefix and DESTDIR" eval \
    "DESTDIR=$work/component cmake --install $work/src/obj-tools --component $component --prefix /opt/cfs >/dev/null &&
     test -n \"\$(find $work/component/opt/cfs -type f)\""
done

# Reproducible: the packaged driver images are the test's own builds, byte for byte.
extracted=$work/efi
dpkg-deb -x "${debs[2]}" "$extracted"
for architecture in x86_64 aarch64; do
  own=build/firmware/CapsuleFileStore.efi
  [ "$architecture" = x86_64 ] || own=build/firmware-$architecture/CapsuleFileStore.efi
  check "the packaged $architecture driver equals $own byte for byte" \
    cmp "$extracted/usr/share/capsule-file-store/$architecture/CapsuleFileStore.efi" "$own"
  check "the $architecture driver carries its version string" \
    grep -qa "CapsuleFileStore $version" "$own"
done

# Installed, as a user has them.
remove() { dpkg -r "${packages[@]}" >/dev/null 2>&1 || true; }
trap remove EXIT
check "dpkg -i installs the three packages" dpkg -i "${debs[@]}"
for tool in devpath capsule-file capsule-stage; do
  check "/usr/bin/$tool --version prints $version" \
    test "$(/usr/bin/$tool --version | head -n 1)" = "$tool (CapsuleFileStore) $version"
  check "man $tool renders without a warning" eval \
    "test -z \"\$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z /usr/share/man/man1/$tool.1.gz 2>&1 >/dev/null)\""
  check "bash completes $tool" bash -c \
    "source /usr/share/bash-completion/bash_completion; _completion_loader $tool; complete -p $tool"
done
scratch=$(mktemp -d)
mkdir -p "$scratch/esp" "$scratch/efivars"
# A capsule: a GUID, HeaderSize 28, Flags 0, CapsuleImageSize 64, then its body.
{ head -c 16 /dev/zero | tr '\0' '\021'; printf '\x1c\0\0\0\0\0\0\0\x40\0\0\0'; head -c 36 /dev/zero; } >"$scratch/one.cap"
check "the installed capsule-file lists a capsule" eval \
  "/usr/bin/capsule-file $scratch/one.cap | grep -x 'driver: LoadCapsules lists 1 capsule'"
check "the installed capsule-stage stages with --dry-run and writes nothing" eval \
  "/usr/bin/capsule-stage stage --dry-run --esp=$scratch/esp --force --efivars $scratch/efivars $scratch/one.cap |
     grep '^would write $scratch/esp/BIOS_[0-9]*\.cap: 64 bytes\$' && test -z \"\$(find $scratch/esp $scratch/efivars -mindepth 1)\""
cat >"$scratch/uses_headers.c" <<'C'
#include <capsule_file_store/formats.h>
_Static_assert(CAPSULE_VARIABLE_ATTRIBUTES == 7u, "the hand-off variables' attributes");
int main(void) { return 0; }
C
check "a C file compiles against the installed headers through pkg-config" eval \
  "cc -std=c11 -Wall -Werror \$(pkg-config --cflags capsule-file-store) $scratch/uses_headers.c -o $scratch/uses_headers &&
     $scratch/uses_headers && test \"\$(pkg-config --modversion capsule-file-store)\" = $version"
mkdir -p "$scratch/cmake"
cat >"$scratch/cmake/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(UsesHeaders C)
find_package(CapsuleFileStore $version REQUIRED)
add_executable(uses_headers $scratch/uses_headers.c)
target_link_libraries(uses_headers PRIVATE CapsuleFileStore::Headers)
CMAKE
check "a CMake project builds on find_package(CapsuleFileStore)" eval \
  "cmake -S $scratch/cmake -B $scratch/cmake/build >/dev/null && cmake --build $scratch/cmake/build >/dev/null"
rm -rf "$scratch"
remove
trap - EXIT
check "dpkg -r removes them again" eval "! dpkg-query -W -f='\${Status}\n' ${packages[*]} 2>/dev/null | grep -q 'install ok installed' && test ! -e /usr/bin/devpath"

echo "Packages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The long power-cut campaign in U-Boot, on x86-64 and then on AArch64: every
# story cut after each driver call and at 24 instants inside each
# SaveCapsules and RequestCommit, some 430 cuts on each (about two minutes
# each with six emulators at once; POWER_CUT_JOBS sets how many). Each
# campaign ends with "N cuts: a previous, b new, c refused, d wrong"; the
# script fails when either counts a wrong cut.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh
takes_no_arguments "$@"

scripts/install-deps.sh
status=0
for architecture in x86_64 aarch64; do
  scripts/build-firmware.sh "$architecture"
  uboot_rig/power_cut_test.sh --long --arch "$architecture" || status=1
done
exit "$status"

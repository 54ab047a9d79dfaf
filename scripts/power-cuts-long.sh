#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The long power-cut campaign in U-Boot: every story cut after each driver call
# and at 24 instants inside each SaveCapsules and RequestCommit, some 430
# cuts (about two minutes with six emulators at once; POWER_CUT_JOBS sets
# how many). Ends with "N cuts: a previous, b new, c refused, d wrong".
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh
takes_no_arguments "$@"

scripts/install-deps.sh
scripts/build-firmware.sh
firmware/power_cut_test.sh --long build/firmware

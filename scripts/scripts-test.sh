#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Checks the scripts' own command lines: each prints its usage for --help and
# touches nothing; an unknown option, architecture or scenario is a usage
# error (exit status 2) before anything runs; and the U-Boot scenarios'
# summary counts what ran (one named scenario, in build/firmware, which
# must be built).
# Usage: scripts/scripts-test.sh
# Ends with "Scripts: N passed, M failed"; the exit status is 0 only when M is 0.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh
takes_no_arguments "$@"

passed=0
failed=0
result() {  # result DESCRIPTION STATUS
  if [ "$2" -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $1"
  fi
}

# What the tree holds outside build/fuzz corpora: names and times, so that a
# script that touched anything shows.
tree_state() { find . -path ./.git -prune -o -path ./build/fuzz -prune -o -printf '%p %T@\n' | sort; }

scripts=(scripts/*.sh uboot_rig/uboot_test.sh uboot_rig/linux_test.sh uboot_rig/power_cut_test.sh uboot_rig/uboot_cost.sh)
for script in "${scripts[@]}"; do
  [ "$script" != scripts/usage.sh ] || continue
  for option in --help -h; do
    before=$(tree_state)
    status=0
    output=$("$script" "$option" 2>&1) || status=$?
    first=$(sed -n '2,/^[^#]/{/SPDX-License-Identifier/d;s/^# //p;q}' "$script")
    [ "$status" -eq 0 ] && [ "$(head -n 1 <<<"$output")" = "$first" ] && [ "$(tree_state)" = "$before" ]
    result "$script $option prints its usage and touches nothing (exit $status)" $?
  done
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# expect_usage_error SCRIPT ARGUMENT...: exit status 2, a message, nothing made.
expect_usage_error() {
  local status=0 output before
  before=$(tree_state)
  output=$("$@" 2>&1) || status=$?
  [ "$status" -eq 2 ] && grep -q '(try --help)$' <<<"$output" && [ "$(tree_state)" = "$before" ] &&
    [ -z "$(ls -A "$scratch")" ]
  result "$* is a usage error that runs nothing (exit $status: $output)" $?
}
expect_usage_error uboot_rig/uboot_test.sh "$scratch/build" no-such-scenario
expect_usage_error uboot_rig/uboot_test.sh --bogus "$scratch/build"
expect_usage_error uboot_rig/uboot_test.sh --arch sparc "$scratch/build"
expect_usage_error uboot_rig/linux_test.sh "$scratch/build" no-such-scenario
expect_usage_error uboot_rig/power_cut_test.sh --bogus
expect_usage_error uboot_rig/uboot_cost.sh "$scratch/build" out.json many
expect_usage_error scripts/build-firmware.sh sparc
expect_usage_error scripts/demo.sh sparc
expect_usage_error scripts/fuzz-run.sh sometimes
expect_usage_error scripts/test.sh --fast

status=0
output=$(uboot_rig/uboot_test.sh build/firmware one-capsule 2>&1) || status=$?
summary=$(tail -n 1 <<<"$output")
[ "$status" -eq 0 ] && [[ $summary =~ ^1\ scenario\ \(one-capsule\):\ [1-9][0-9]*\ passed,\ 0\ failed$ ]]
result "one named scenario's summary counts one scenario ($summary)" $?

echo "Scripts: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

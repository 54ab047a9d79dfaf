#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Completes words of the three tools with their bash completion, as bash
# does on TAB.
# Usage: tests/tools/completion_test.sh COMPLETION_DIR
set -uo pipefail
completions=$1
source /usr/share/bash-completion/bash_completion || { echo "FAIL: no bash-completion (install bash-completion)"; exit 1; }
passed=0
failed=0

# completes EXPECTED WORD...: the last word is the one being completed.
completes() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  local function
  function=$(complete -p "$1" | sed 's/.*-F \([^ ]*\) .*/\1/')
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got="${COMPREPLY[*]}"
  if [ "$got" = "$expected" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL '$*': '$got', expected '$expected'"
    failed=$((failed + 1))
  fi
}

for tool in devpath capsule-file capsule-stage; do source "$completions/$tool"; done
completes "--explain --efibootmgr" devpath --e
completes "--json" devpath --j
completes "--record" capsule-file --r
completes "stage status" capsule-stage st
completes "check cancel" capsule-stage c
completes "--dry-run" capsule-stage stage --d
completes "" capsule-stage status --d
completes "--esp --efivars" capsule-stage cancel --e
completes "--certificate" capsule-stage check --c
completes "--json" capsule-stage status --j
completes "" capsule-stage cancel --j
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

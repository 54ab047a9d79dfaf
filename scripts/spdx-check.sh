#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Checks that every source file git tracks (code, build and packaging
# scripts, man page sources, completion) names its license in an SPDX line
# near its top, so that a file added on any branch without one fails the
# test run once merged.
# Usage: scripts/spdx-check.sh
# Ends with "SPDX: N passed, M failed"; the exit status is 0 only when M is 0.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh
takes_no_arguments "$@"

# What counts as source; documents, data and package metadata do not.
is_source() {
  case $1 in
    *.cpp | *.h | *.c | *.sh | *.py | *.cmake | *.in | *.scd | */CMakeLists.txt | CMakeLists.txt) return 0 ;;
    .ci/run | debian/rules | tools/completion/*) return 0 ;;
  esac
  return 1
}

passed=0
failed=0
while IFS= read -r -d '' file; do
  is_source "$file" || continue
  if head -n 3 "$file" | grep -q 'SPDX-License-Identifier: BSD-2-Clause'; then
    passed=$((passed + 1))
  else
    echo "FAIL $file has no line \"SPDX-License-Identifier: BSD-2-Clause\" in its first three"
    failed=$((failed + 1))
  fi
done < <(git ls-files -z)
echo "SPDX: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Renders each built man page as lintian does: man(1) must print no warning,
# and each page has the sections a reader looks for.
# Usage: tests/tools/man_pages_test.sh MAN_DIR
set -uo pipefail
passed=0
failed=0
for page in "$1"/*.1; do
  name=$(basename "$page")
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  missing=
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || missing+=" $section"
  done
  if [ -z "$warnings" ] && [ -z "$missing" ]; then
    echo "ok $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name:${missing:+ no section$missing}"
    [ -z "$warnings" ] || echo "$warnings"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$passed" -eq 3 ] && [ "$failed" -eq 0 ]

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Compiles the public headers as their users do, pedantic and with warnings
# as errors: protocol.h behind a consumer's own UEFI base header (the C
# consumer's) as C99, C11 and C++, formats.h behind <stdint.h> alone as C11
# and C++. Also checks what each header includes: protocol.h nothing,
# formats.h only <stdint.h>.
# Usage: tests/public_headers/compile_test.sh SOURCE_DIR
set -uo pipefail
root=$1
here=$root/tests/public_headers
passed=0
failed=0

result() {  # result NAME STATUS [OUTPUT]
  if [ "$2" -eq 0 ]; then
    echo "ok $1"
    passed=$((passed + 1))
  else
    echo "FAIL $1"
    [ -z "${3:-}" ] || echo "$3"
    failed=$((failed + 1))
  fi
}

compiles() {  # compiles NAME FILE COMPILER ARGUMENTS...
  local name=$1 file=$2 output status=0
  shift 2
  output=$("$@" -pedantic -Wall -Wextra -Werror -fsyntax-only -I"$root/include" "$here/$file" 2>&1) || status=$?
  result "$name" "$status" "$output"
}

includes() {  # includes NAME HEADER EXPECTED: the header's #include lines, joined by spaces
  local found
  found=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*//p' "$root/include/capsule_file_store/$2" | paste -sd ' ')
  [ "$found" = "$3" ]
  result "$1" $? "  includes: '$found', expected '$3'"
}

base=-I"$root/examples/c_consumer"
compiles protocol.h-c99 protocol_only.c clang -std=c99 "$base"
compiles protocol.h-c11 protocol_only.c clang -std=c11 "$base"
compiles protocol.h-c++17 protocol_only.c clang++ -x c++ -std=c++17 "$base"
compiles formats.h-c11 formats_only.c clang -std=c11
compiles formats.h-c++17 formats_only.cpp clang++ -std=c++17
includes protocol.h-includes-nothing protocol.h ""
includes formats.h-includes-stdint formats.h "<stdint.h>"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

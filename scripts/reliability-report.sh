#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Prints what the reliability checks did in the last test run: executions per
# fuzz target (build/fuzz/summary-brief.txt, or the file given), injection
# points swept and resets tried (build/host/reliability-counts/, written by
# tests/reliability), and the failures found.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh
[ $# -le 1 ] || usage_error "one summary file at most"
fuzz_summary=${1:-build/fuzz/summary-brief.txt}
counts=build/host/reliability-counts

echo "Reliability report"
if [ -f "$fuzz_summary" ]; then
  sed 's/^/  fuzz   /' "$fuzz_summary"
  awk '{ runs += $2; found += $6 } END { printf "  fuzz   total %d executions, %d findings\n", runs, found }' "$fuzz_summary"
fi
if [ -d "$counts" ]; then
  for kind in sweep power; do
    label=$([ $kind = sweep ] && echo "injection points swept" || echo "resets tried")
    cat "$counts"/$kind-*.txt 2>/dev/null |
      awk -v kind="$kind" -v label="$label" '
        { runs += $(NF - 1); failed += $NF; $1 = ""; $(NF) = ""; n = $(NF - 1); $(NF - 1) = "";
          sub(/^ +/, ""); sub(/ +$/, ""); printf "  %-6s %-45s %6d\n", kind, $0, n }
        END { printf "  %-6s total %d %s, %d failed\n", kind, runs, label, failed }'
  done
fi

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Builds the fuzz targets into build/fuzz and runs each one, all in parallel,
# on a corpus seeded from the tests (fuzz/make_seeds.sh). Finds are written to
# build/fuzz/artifacts/; a summary line per target goes to stdout and to
# build/fuzz/summary-MODE.txt.
#   scripts/fuzz-run.sh brief [RUNS]     RUNS executions per target (default 100000), fresh seeds
#   scripts/fuzz-run.sh long [SECONDS]   SECONDS per target (default 600), on the kept corpus
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh

mode=${1:-brief}
[ $# -le 2 ] || usage_error "a mode and a number at most"
[[ ${2:-1} =~ ^[0-9]+$ ]] || usage_error "not a number: $2"
case $mode in
  brief) corpus=build/fuzz/corpus-brief limit=(-runs="${2:-100000}" -seed=1) ;;
  long) corpus=build/fuzz/corpus limit=(-max_total_time="${2:-600}") ;;
  *) usage_error "unknown mode $mode (brief or long)" ;;
esac
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
[ "$mode" = long ] || rm -rf "$corpus"
[ -d "$corpus" ] || fuzz/make_seeds.sh "$corpus"
mkdir -p build/fuzz/logs build/fuzz/artifacts

targets=()
for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$corpus/$target"
  build/fuzz/"$target" "${limit[@]}" -max_len=4096 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/artifacts/"$target"- "$corpus/$target" >build/fuzz/logs/"$target-$mode".log 2>&1 &
  pids+=($!)
done
failed=0
for index in "${!targets[@]}"; do
  wait "${pids[$index]}" || failed=$((failed + 1))
done

summary=build/fuzz/summary-$mode.txt
: >"$summary"
for target in "${targets[@]}"; do
  log=build/fuzz/logs/$target-$mode.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)/\1/p' "$log" | tail -n 1)
  seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  finding=$(grep -c -E '^==[0-9]+==ERROR|invariant broken|runtime error' "$log" || true)
  printf '%-26s %10s executions in %5ss, %s findings\n' "$target" "${runs:-?}" "${seconds:-?}" "$finding" | tee -a "$summary"
done
if [ "$failed" -ne 0 ]; then
  echo "$failed fuzz target(s) found a fault: see build/fuzz/logs/ and build/fuzz/artifacts/" >&2
  exit 1
fi

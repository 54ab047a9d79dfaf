#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Runs every fuzz target for SECONDS (default 600), all in parallel, on the
# corpus kept in build/fuzz/corpus, which grows from run to run. A find stops
# its target and is saved in build/fuzz/artifacts/; reproduce it with
# build/fuzz/TARGET build/fuzz/artifacts/FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/usage.sh
[ $# -le 1 ] || usage_error "one number of seconds at most"
exec scripts/fuzz-run.sh long "${1:-600}"

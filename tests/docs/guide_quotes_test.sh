#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The guide quotes the C consumer instead of showing code of its own: every
# code block that follows a line "<!-- quoted from FILE -->" must appear in
# FILE exactly, so what the guide shows is what builds and runs in U-Boot.
# Usage: tests/docs/guide_quotes_test.sh SOURCE_DIR
set -euo pipefail
python3 - "$1" <<'CHECK'
import pathlib, re, sys

root = pathlib.Path(sys.argv[1])
guide = (root / "docs/consumer-guide.md").read_text()
quotes = re.findall(r"^<!-- quoted from (\S+) -->\n```\w*\n(.*?)^```$", guide, re.M | re.S)
passed = failed = 0
for number, (source, block) in enumerate(quotes, 1):
    if block in (root / source).read_text():
        print(f"ok quote {number} from {source}")
        passed += 1
    else:
        print(f"FAIL quote {number} is not in {source}:\n{block}")
        failed += 1
if not quotes:
    print("FAIL the guide quotes nothing")
    failed += 1
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
CHECK

# SPDX-License-Identifier: BSD-2-Clause
# Sourced by every script, from the repository's root, before it changes
# anything: -h or --help as the first argument prints the script's opening
# comment, which is its usage, and exits 0.

# Prints the opening comment of SCRIPT, without its "# " and its SPDX line.
print_usage() { sed -n '2,/^[^#]/{/SPDX-License-Identifier/d;/^#/s/^# \{0,1\}//p}' "$1"; }

# A usage error: MESSAGE on standard error, then exit 2.
usage_error() {
  echo "$(basename "$0"): $1 (try --help)" >&2
  exit 2
}

# For a script that takes no arguments: refuses any.
takes_no_arguments() { [ $# -eq 0 ] || usage_error "unknown argument $1"; }

if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then
  print_usage "$0"
  exit 0
fi

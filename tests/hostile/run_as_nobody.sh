#!/usr/bin/env bash
# Runs the cases of a test program that root would pass by skipping them
# (root may write a read-only file or folder) as nobody, so that they run
# where the suite runs as root, as in CI; a case skipped there fails it.
# Usage: tests/hostile/run_as_nobody.sh PROGRAM GTEST_FILTER
set -euo pipefail
program=$1
filter=$2
run=("$program")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [[ $(id -u) == 0 ]]; then
    command -v setpriv >/dev/null || { echo "setpriv (util-linux) is missing: cannot run as nobody" >&2; exit 1; }
    as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    # nobody may not reach the build folder; a copy in a folder of its own it may.
    if ! "${as_nobody[@]}" test -x "$program"; then
        cp "$program" "$scratch/"
        program=$scratch/$(basename "$program")
    fi
    run=("${as_nobody[@]}" "$program")
fi
chmod 777 "$scratch"
if ! output=$(cd "$scratch" && TMPDIR=$scratch "${run[@]}" --gtest_filter="$filter" 2>&1); then
    echo "$output"
    exit 1
fi
echo "$output"
if grep -q '^\[  SKIPPED \]' <<<"$output"; then
    echo "a case was skipped even as $(id -un 65534 2>/dev/null || echo nobody)" >&2
    exit 1
fi
grep -q '^\[  PASSED  \] [1-9]' <<<"$output" || { echo "no case ran" >&2; exit 1; }

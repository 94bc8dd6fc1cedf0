#!/usr/bin/env bash
# Builds the command line and converts the bundled sample object, printing
# its BASIC text. Extra arguments go to the command line (e.g. -m merge).
# What it is doing goes to standard error, the text alone to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."

say() { echo "sample.sh: $*" >&2; }

say "checking the Debian packages the build needs"
scripts/install-deps.sh sample
if [[ -x build-sample/cli/divevavavozo-cli ]]; then
    say "bringing the command line in build-sample/ up to date"
else
    say "building the command line in build-sample/ (a minute or so the first time)"
fi
cmake -S . -B build-sample -DCMAKE_BUILD_TYPE=Release -DDIVEVAVAVOZO_BUILD_UI=OFF -DDIVEVAVAVOZO_BUILD_TESTS=OFF >/dev/null
# Its progress in steps of a fifth; its output in full only if it fails.
log=build-sample/build.log
set +o pipefail
cmake --build build-sample --target divevavavozo-cli -j"$(nproc)" 2>&1 | tee "$log" |
    awk '/^\[ *[0-9]+%\]/ { done = substr($0, 2, index($0, "%") - 2) + 0
        if (done >= step) { print "sample.sh: building, " done "% done"; fflush(); step = done - done % 20 + 20 } }' >&2
built=${PIPESTATUS[0]}
set -o pipefail
if [[ $built != 0 ]]; then
    cat "$log" >&2
    say "the build failed; its output is above and in $log"
    exit 1
fi
say "converting tests/fixtures/sample.elf (its C source is tests/fixtures/sample.c):"
build-sample/cli/divevavavozo-cli "$@" tests/fixtures/sample.elf

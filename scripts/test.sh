#!/usr/bin/env bash
# Builds and runs every test: the suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, a bounded fuzzing run, the Windows programs under
# Wine (the command line on the fixtures, the window driven on a virtual
# display), then the suite itself, and last what the installation and the
# Debian package give a user.
#
# Usage: scripts/test.sh [quick]
# "quick" builds the suite once and runs only the tests labelled quick (no
# signals, emulator, sanitizers, fuzzing, Wine or package): the loop of a
# developer at work.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
export JOBS="${JOBS:-$(nproc)}"
# The build makes the locales the code-page tests need; here a test that
# finds one missing fails rather than skips.
export DIVEVAVAVOZO_REQUIRE_LOCALES=1

suite() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j"$JOBS"
    (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$JOBS" "$@")
}

case "${1:-all}" in
quick)
    suite -L quick
    ;;
all)
    # Fuzzing keeps one core busy for its time, so it runs beside the rest;
    # its output is shown once the rest has passed.
    mkdir -p build-fuzz
    scripts/fuzz.sh "${FUZZ_SECONDS:-60}" >build-fuzz/run.log 2>&1 &
    fuzzing=$!
    trap 'kill "$fuzzing" 2>/dev/null || true' EXIT
    scripts/sanitize.sh
    scripts/windows-check.sh
    scripts/windows-window-check.sh
    suite
    scripts/install-check.sh build
    if ! wait "$fuzzing"; then
        cat build-fuzz/run.log
        echo "fuzzing failed" >&2
        exit 1
    fi
    trap - EXIT
    grep -E "fuzzing for|found nothing|replaying" build-fuzz/run.log
    ;;
*)
    echo "usage: $0 [quick]" >&2
    exit 2
    ;;
esac

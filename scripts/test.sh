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
    scripts/sanitize.sh
    scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
    scripts/windows-check.sh
    scripts/windows-window-check.sh
    suite
    scripts/install-check.sh build
    ;;
*)
    echo "usage: $0 [quick]" >&2
    exit 2
    ;;
esac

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

# Each part's time, printed at the end: the suite must stay within minutes.
times=()
timed() {
    local start=$SECONDS
    "$@"
    times+=("$(printf '%4d s  %s' $((SECONDS - start)) "$*")")
}
print_times() {
    echo "== time of each part"
    printf '%s\n' "${times[@]}"
    echo "$(printf '%4d s' "$SECONDS")  in all"
}

walk_the_windows_window() {
    scripts/windows-window-check.sh && return 0
    echo "the Windows walk failed once; walking it again" >&2
    scripts/windows-window-check.sh
}

suite() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j"$JOBS"
    (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$JOBS" "$@")
}

case "${1:-all}" in
quick)
    timed suite -L quick
    print_times
    ;;
all)
    # Fuzzing keeps one core busy for its time, so it runs beside the rest;
    # its output is shown once the rest has passed.
    mkdir -p build-fuzz
    fuzz_start=$SECONDS
    (scripts/fuzz.sh "${FUZZ_SECONDS:-60}" >build-fuzz/run.log 2>&1
        echo $((SECONDS - fuzz_start)) >build-fuzz/run.seconds) &
    fuzzing=$!
    trap 'kill "$fuzzing" 2>/dev/null || true' EXIT
    timed scripts/sanitize.sh
    timed scripts/windows-check.sh
    # The walk types into Wine's dialogs as a person would, and a key that a
    # loaded machine drops now and then loses it; a second walk tells such a
    # slip from a fault, which fails both.
    timed walk_the_windows_window
    timed suite
    timed scripts/install-check.sh build
    if ! wait "$fuzzing"; then
        cat build-fuzz/run.log
        echo "fuzzing failed" >&2
        exit 1
    fi
    trap - EXIT
    grep -E "fuzzing for|found nothing|replaying" build-fuzz/run.log
    times+=("$(printf '%4d s  %s' "$(cat build-fuzz/run.seconds)" "scripts/fuzz.sh ${FUZZ_SECONDS:-60} (beside the rest)")")
    print_times
    ;;
*)
    echo "usage: $0 [quick]" >&2
    exit 2
    ;;
esac

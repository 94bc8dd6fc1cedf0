#!/usr/bin/env bash
# Builds and runs every test: the suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the tests that start threads under
# ThreadSanitizer, a bounded fuzzing run, the Windows programs under Wine
# (the command line on the fixtures, the window driven on a virtual
# display), the suite itself, and what the installation and the Debian
# package give a user. The parts run side by side, their builds sharing the
# JOBS cores (make's job slots), each part's output in build-logs/PART.log.
#
# Usage: scripts/test.sh [quick]
# "quick" builds the suite once and runs only the tests labelled quick (no
# signals, emulator, sanitizers, fuzzing, Wine or package): the loop of a
# developer at work.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

logs=build-logs

suite() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    build_tree build
    (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$JOBS" "$@")
}

walk_the_windows_window() {
    scripts/windows-window-check.sh && return 0
    echo "the Windows walk failed once; walking it again" >&2
    scripts/windows-window-check.sh
}

# One part of the whole run, as the make below starts it: its output goes to
# its log, shown when it fails, and its time to the list printed at the end.
step() {
    local name=$1 start=$SECONDS
    shift
    echo "== $name started"
    # In the background, so that set -e holds inside the part's functions.
    "$@" >"$logs/$name.log" 2>&1 &
    if ! wait $!; then
        tail -n 150 "$logs/$name.log"
        echo "== $name FAILED after $((SECONDS - start)) s; its whole output is in $logs/$name.log"
        return 1
    fi
    printf '%4d s  %s\n' $((SECONDS - start)) "$name: $*" >>"$logs/times"
    echo "== $name passed in $((SECONDS - start)) s"
}

# The parts and what each waits for. Each builds in make's job slots
# (scripts/jobs.sh); its tests then run on all cores beside the builds still
# going. The Windows walk comes after the Windows command line's check,
# which builds the programs it walks.
parts() {
    cat <<EOF
all: sanitize-asan sanitize-tsan fuzz windows-check windows-walk suite install-check
suite: ; +@scripts/test.sh step suite suite
install-check: suite ; +@scripts/test.sh step install-check scripts/install-check.sh build
sanitize-asan: ; +@scripts/test.sh step sanitize-asan scripts/sanitize.sh asan
sanitize-tsan: ; +@scripts/test.sh step sanitize-tsan scripts/sanitize.sh tsan
windows-check: ; +@scripts/test.sh step windows-check scripts/windows-check.sh
windows-walk: windows-check ; +@scripts/test.sh step windows-walk walk_the_windows_window
fuzz: ; +@scripts/test.sh step fuzz scripts/fuzz.sh ${FUZZ_SECONDS:-60}
.PHONY: all suite install-check sanitize-asan sanitize-tsan windows-check windows-walk fuzz
EOF
}

case "${1:-all}" in
step)
    shift
    export JOBS="${JOBS:-$(nproc)}"
    step "$@"
    exit
    ;;
quick | all) ;;
*)
    echo "usage: $0 [quick]" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh test
export JOBS="${JOBS:-$(nproc)}"
# The build makes the locales the code-page tests need; here a test that
# finds one missing fails rather than skips.
export DIVEVAVAVOZO_REQUIRE_LOCALES=1
# The time from here on, the installs left out: the suite must stay within
# minutes.
SECONDS=0

if [[ ${1:-all} == quick ]]; then
    suite -L quick
    echo "$(printf '%4d s' "$SECONDS")  suite -L quick"
    exit
fi

mkdir -p "$logs"
rm -f "$logs"/*.log "$logs/times"
parts >"$logs/parts.mk"
# make's own slots, never those of a make that may have started this one.
unset MAKEFLAGS MFLAGS
make --no-print-directory -j"$JOBS" -f "$logs/parts.mk"
grep -E "fuzzing for|found nothing|replaying" "$logs/fuzz.log"
echo "== time of each part (side by side)"
cat "$logs/times"
echo "$(printf '%4d s' "$SECONDS")  in all"

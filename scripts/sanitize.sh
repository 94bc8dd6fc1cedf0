#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ and runs the whole test suite there, then builds and runs under
# ThreadSanitizer, in build-tsan/, the tests that start threads (the label
# threads); any sanitizer report fails a test and so the script. The window
# and its tests are built too while ui/ exists; SANITIZE_UI=OFF leaves them
# out (for a machine without Qt).
#
# Usage: scripts/sanitize.sh [asan|tsan]  (one of the two alone; the test
# command runs them side by side)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

export QT_QPA_PLATFORM=offscreen

asan() {
    local ui=${SANITIZE_UI:-$([[ -f ui/CMakeLists.txt ]] && echo ON || echo OFF)}
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDIVEVAVAVOZO_SANITIZE=ON \
        -DDIVEVAVAVOZO_BUILD_UI="$ui" -DDIVEVAVAVOZO_BUILD_TESTS=ON >/dev/null
    build_tree build-asan
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build-asan --output-on-failure -j"${JOBS:-8}"
}

# The engine's shares, the writer of a file and the command line's signal
# thread hand work between threads; the rest of the suite starts none, and
# the window is checked under the other sanitizers.
tsan() {
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDIVEVAVAVOZO_BUILD_UI=OFF \
        -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
    build_tree build-tsan --target threaded_tests
    TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"${JOBS:-8}" -L threads
}

case "${1:-both}" in
asan) asan ;;
tsan) tsan ;;
both)
    asan
    tsan
    ;;
*)
    echo "usage: $0 [asan|tsan]" >&2
    exit 2
    ;;
esac

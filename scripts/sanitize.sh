#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ and runs the whole test suite there, then the suite without the
# window under ThreadSanitizer in build-tsan/; any sanitizer report fails a
# test and so the script. The window and its tests are built too while ui/
# exists; SANITIZE_UI=OFF leaves them out (for a machine without Qt).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-asan
ui=${SANITIZE_UI:-$([[ -f ui/CMakeLists.txt ]] && echo ON || echo OFF)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDIVEVAVAVOZO_SANITIZE=ON \
    -DDIVEVAVAVOZO_BUILD_UI="$ui" -DDIVEVAVAVOZO_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"${JOBS:-8}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"${JOBS:-8}"

# The destination is written on a thread of its own; ThreadSanitizer checks
# that hand-over on the suite without the window.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDIVEVAVAVOZO_BUILD_UI=OFF \
    -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j"${JOBS:-8}"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"${JOBS:-8}"

#!/usr/bin/env bash
# Cross-compiles the Windows programs (the command line and the window on the
# Windows API) with MinGW-w64 into build-windows/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

build=build-windows
toolchain=()
[[ -f $build/CMakeCache.txt ]] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake)
cmake -S . -B "$build" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DDIVEVAVAVOZO_BUILD_UI=ON -DDIVEVAVAVOZO_UI_TOOLKIT=Win32 -DDIVEVAVAVOZO_BUILD_TESTS=OFF >/dev/null
build_tree "$build" >/dev/null

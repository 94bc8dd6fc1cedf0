#!/usr/bin/env bash
# Builds the command line and converts the bundled sample object, printing
# its BASIC text. Extra arguments go to the command line (e.g. -m merge).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh sample
cmake -S . -B build-sample -DCMAKE_BUILD_TYPE=Release -DDIVEVAVAVOZO_BUILD_UI=OFF -DDIVEVAVAVOZO_BUILD_TESTS=OFF >/dev/null
cmake --build build-sample --target divevavavozo-cli -j"$(nproc)" >/dev/null
build-sample/cli/divevavavozo-cli "$@" tests/fixtures/sample.elf

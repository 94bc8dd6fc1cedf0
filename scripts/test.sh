#!/usr/bin/env bash
# Builds and runs every test: the suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, a bounded fuzzing run, the Windows programs under
# Wine (the command line on the fixtures, the window driven on a virtual
# display), then the suite itself, and last what the installation and the
# Debian package give a user.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
export JOBS="${JOBS:-$(nproc)}"
# The build makes the locales the code-page tests need; here a test that
# finds one missing fails rather than skips.
export DIVEVAVAVOZO_REQUIRE_LOCALES=1

scripts/sanitize.sh
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
scripts/windows-check.sh
scripts/windows-window-check.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$JOBS"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$JOBS")
scripts/install-check.sh build

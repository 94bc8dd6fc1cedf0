#!/usr/bin/env bash
# Fuzzes the conversion for SECONDS (default 60) with libFuzzer, ASan and
# UBSan. Any crash, leak, sanitizer report, slow input (over 5 s) or
# memory-hungry input (over 512 MB) fails the script; the input that caused
# it is left in build-fuzz/findings/. Earlier findings in fuzz/regressions/
# are replayed first. The corpus in build-fuzz/corpus/ is kept between runs.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=build-fuzz

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DDIVEVAVAVOZO_BUILD_FUZZ=ON -DDIVEVAVAVOZO_BUILD_UI=OFF -DDIVEVAVAVOZO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target convert_fuzzer fuzz_seeds -j"${JOBS:-8}"

rm -rf "$build/seeds"
"$build/fuzz/fuzz_seeds" "$build/seeds"
cp tests/fixtures/*.elf tests/fixtures/*.o tests/fixtures/warnings/*.elf "$build/seeds/"
mkdir -p "$build/corpus" "$build/findings"

fuzzer=("$build/fuzz/convert_fuzzer" -rss_limit_mb=512 -timeout=5 -artifact_prefix="$build/findings/")

shopt -s nullglob
regressions=(fuzz/regressions/*)
if ((${#regressions[@]} > 0)); then
    echo "Replaying ${#regressions[@]} earlier findings"
    "${fuzzer[@]}" "${regressions[@]}"
fi

echo "Fuzzing for $seconds s"
"${fuzzer[@]}" -dict=fuzz/elf.dict -max_total_time="$seconds" -print_final_stats=1 \
    "$build/corpus" "$build/seeds"
echo "Fuzzing found nothing; the corpus holds $(find "$build/corpus" -type f | wc -l) inputs"

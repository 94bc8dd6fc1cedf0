#!/usr/bin/env bash
# Fuzzes for SECONDS each (default 60) with libFuzzer, ASan and UBSan: the
# conversion of an object, then the update of a BASIC program with blocks.
# Any crash, leak, sanitizer report, broken rule, slow input (over 5 s) or
# memory-hungry input (over 512 MB) fails the script; the input that caused
# it is left in build-fuzz/findings/. Earlier findings in fuzz/regressions/
# (objects) and fuzz/regressions-splice/ (programs) are replayed first. The
# corpora in build-fuzz/corpus*/ are kept between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

seconds=${1:-60}
build=build-fuzz

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DDIVEVAVAVOZO_BUILD_FUZZ=ON -DDIVEVAVAVOZO_BUILD_UI=OFF -DDIVEVAVAVOZO_BUILD_TESTS=OFF >/dev/null
build_tree "$build" --target convert_fuzzer splice_fuzzer fuzz_seeds

rm -rf "$build/seeds" "$build/seeds-splice"
"$build/fuzz/fuzz_seeds" "$build/seeds"
cp tests/fixtures/*.elf tests/fixtures/*.o tests/fixtures/warnings/*.elf "$build/seeds/"
# The golden texts are BASIC programs with blocks, as the update meets them.
mkdir -p "$build/seeds-splice"
cp tests/fixtures/golden/*.bas "$build/seeds-splice/"
mkdir -p "$build/corpus" "$build/corpus-splice" "$build/findings"

shopt -s nullglob
# fuzz NAME CORPUS SEEDS REGRESSIONS [libFuzzer options...]
fuzz() {
    local name=$1 corpus=$2 seeds=$3 regressions_folder=$4
    shift 4
    local fuzzer=("$build/fuzz/$name" -rss_limit_mb=512 -timeout=5 -artifact_prefix="$build/findings/")
    local regressions=("$regressions_folder"/*)
    if ((${#regressions[@]} > 0)); then
        echo "$name: replaying ${#regressions[@]} earlier findings"
        "${fuzzer[@]}" "${regressions[@]}"
    fi
    echo "$name: fuzzing for $seconds s"
    "${fuzzer[@]}" "$@" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "$seeds"
    echo "$name found nothing; the corpus holds $(find "$corpus" -type f | wc -l) inputs"
}

fuzz convert_fuzzer "$build/corpus" "$build/seeds" fuzz/regressions -dict=fuzz/elf.dict
fuzz splice_fuzzer "$build/corpus-splice" "$build/seeds-splice" fuzz/regressions-splice

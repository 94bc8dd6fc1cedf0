#!/usr/bin/env bash
# Measures speed and memory: builds the benchmarks, runs the engine and
# window benchmarks, then times whole processes on objects of real C (the
# corpus of bench/corpus, repeated with renamed symbols to 64 KiB, 2 MiB and
# 32 MiB of .text) against the least that the same work can cost - cat of the
# object and its text, the program's own --version, -o for --update - and on
# one object of random words, the bound on hostile input. The commands
# alternate round by round so that no one of them gets a quieter machine; a
# table of the targets, PASS or FAIL, ends it.
# The exit status is 1 when a target fails.
#
# Usage: scripts/bench.sh [ROUNDS]    (default 9 timed rounds)
# The objects and outputs go to a tmpfs (/dev/shm) when it has room, so the
# commands are compared on their own work, not on the disk's; BENCH_WORK=DIR
# chooses another folder.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-9}
build=build-bench
disk_work=$build/bench-run
# About 900 MiB of objects and outputs at a time.
if [[ -z ${BENCH_WORK:-} && -d /dev/shm && -w /dev/shm ]] &&
    (($(df -Pk /dev/shm | awk 'NR == 2 {print $4}') > 1024 * 1024)); then
    # One folder a checkout, so that two checkouts can measure at once.
    work=/dev/shm/divevavavozo-bench-$(printf %s "$PWD" | cksum | cut -d" " -f1)
else
    work=${BENCH_WORK:-$disk_work}
fi
jobs=$(($(nproc) < 8 ? $(nproc) : 8))

scripts/install-deps.sh bench
echo "== building in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDIVEVAVAVOZO_BUILD_BENCH=ON -DDIVEVAVAVOZO_BUILD_TESTS=OFF \
    -DDIVEVAVAVOZO_BUILD_UI=ON >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
cli=$build/cli/divevavavozo-cli
make_object=$build/bench/make-object
window_bench=$build/bench/window-bench
mkdir -p "$work"
rm -f "$work"/times.*
# The outputs run to hundreds of MiB; the objects stay for a rerun by hand.
trap 'rm -f "$work"/*.bas "$work"/*.txt' EXIT
echo "== objects and outputs in $work ($(df --output=fstype "$work" | tail -n 1))"

echo "== engine benchmarks (in memory, no files)"
"$build/bench/engine-bench" --benchmark_min_time=0.5

window_ratio=""
if [[ -x $window_bench ]]; then
    echo "== window benchmark (4 MiB .text, Join)"
    window_out=$(QT_QPA_PLATFORM=offscreen "$window_bench")
    echo "$window_out"
    window_ratio=$(awk -F= '/^ratio=/ {print $2}' <<<"$window_out")
fi

echo "== building the objects of real C (bench/corpus) and the random-word object"
declare -A real_kib=([64k]=64 [2m]=2048 [32m]=32768)
for size in 64k 2m 32m; do
    bench/corpus/build.sh "${real_kib[$size]}" "$work/real$size.elf"
done
random=$work/random32m.elf
"$make_object" --text-mib 32 --functions 5000 "$random"

# The copy limit of a conversion: reading its object and writing its text,
# as cat does, each into a file of its own, as each conversion writes: a
# command that replaced a larger file would also pay for freeing it. Its
# outputs and the program that --update changes are made untimed, once: the
# program holds every block of the object, each with another offset line, so
# that the update replaces every one.
for size in 2m 32m; do
    for mode in join merge; do
        "$cli" -m $mode -o "$work/ref-$mode$size.bas" "$work/real$size.elf" 2>/dev/null
    done
    awk '{print} /^CFunction / {getline; print "    FFFFFFFF\r"}' "$work/ref-join$size.bas" >"$work/base$size.bas"
done
"$cli" -m join -o "$work/ref-random.bas" "$random" 2>/dev/null

q() { printf '%q' "$1"; }
names=(version join64k)
declare -A prepare=()
declare -A command=(
    [version]="$(q "$cli") --version >/dev/null"
    [join64k]="$(q "$cli") -m join -o $(q "$work/join64k.bas") $(q "$work/real64k.elf") 2>/dev/null"
)
for size in 2m 32m; do
    names+=(join$size merge$size copy-join$size copy-merge$size update$size)
    for mode in join merge; do
        command[$mode$size]="$(q "$cli") -m $mode -o $(q "$work/$mode$size.bas") $(q "$work/real$size.elf") 2>/dev/null"
        command[copy-$mode$size]="cat $(q "$work/real$size.elf") $(q "$work/ref-$mode$size.bas") >$(q "$work/copy-$mode$size.txt")"
    done
    prepare[update$size]="cp $(q "$work/base$size.bas") $(q "$work/update$size.bas")"
    command[update$size]="$(q "$cli") -m join --update $(q "$work/update$size.bas") $(q "$work/real$size.elf") 2>/dev/null"
done
names+=(join-random copy-random)
command[join-random]="$(q "$cli") -m join -o $(q "$work/random.bas") $(q "$random") 2>/dev/null"
command[copy-random]="cat $(q "$random") $(q "$work/ref-random.bas") >$(q "$work/copy-random.txt")"

# EPOCHREALTIME has microseconds; its decimal mark follows the locale.
# Dirty pages are written out first, untimed, in case the work lies on a disk.
time_once() {
    if [[ -n ${prepare[$1]:-} ]]; then eval "${prepare[$1]}"; fi
    sync
    local start=${EPOCHREALTIME//[.,]/}
    eval "${command[$1]}"
    local end=${EPOCHREALTIME//[.,]/}
    echo $((end - start)) >>"$work/times.$1"
}

echo "== timing ${#names[@]} commands, alternating, 1 warm-up and $rounds timed rounds"
for ((round = 0; round <= rounds; ++round)); do
    for ((k = 0; k < ${#names[@]}; ++k)); do
        name=${names[(k + round) % ${#names[@]}]}
        if ((round == 0)); then
            if [[ -n ${prepare[$name]:-} ]]; then eval "${prepare[$name]}"; fi
            eval "${command[$name]}"
        else
            time_once "$name"
        fi
    done
    printf '.'
done
echo

median() { sort -n "$work/times.$1" | awk '{v[NR] = $1} END {print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1e6}'; }
declare -A seconds
for name in "${names[@]}"; do seconds[$name]=$(median "$name"); done

# Peak resident memory in KiB; without GNU time, the high-water mark read
# from /proc while the process runs.
peak_kib() {
    if [[ -x /usr/bin/time ]]; then
        /usr/bin/time -f %M -o "$work/time.out" "$@" >/dev/null 2>&1
        tail -n 1 "$work/time.out"
        return
    fi
    "$@" >/dev/null 2>&1 &
    local pid=$! hwm=0 now
    while kill -0 "$pid" 2>/dev/null; do
        now=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
        [[ -n $now ]] && hwm=$now
        sleep 0.005
    done
    wait "$pid" || true
    echo "$hwm"
}
budget_ratio() { # peak-KiB file... : the peak against the files' sizes and 32 MiB
    local peak=$1 bytes=0 file
    shift
    for file in "$@"; do bytes=$((bytes + $(stat -c %s "$file"))); done
    awk -v b="$bytes" -v p="$peak" 'BEGIN {printf "%.4f", p / (b / 1024 + 32 * 1024)}'
}
peak=$(peak_kib "$cli" -m join -o "$work/join32m.bas" "$work/real32m.elf")
cp "$work/base32m.bas" "$work/update32m.bas"
update_peak=$(peak_kib "$cli" -m join --update "$work/update32m.bas" "$work/real32m.elf")
random_peak=$(peak_kib "$cli" -m join -o "$work/random.bas" "$random")
# Hostile objects, for memory only: random words in 7,700 functions draw
# about 100,000 warning lines, and 100,000 functions as many symbols.
obj_warnings=$work/text32-random-words.elf
obj_symbols=$work/text32-fn100000.elf
"$make_object" --text-mib 32 --functions 7700 --random-words "$obj_warnings"
"$make_object" --text-mib 32 --functions 100000 "$obj_symbols"
warnings_peak=$(peak_kib "$cli" -m join -o "$work/warnings.bas" "$obj_warnings")
symbols_peak=$(peak_kib "$cli" -m join -o "$work/symbols.bas" "$obj_symbols")
# What is no object is refused from its first bytes, not read whole first.
zeros_peak=$(peak_kib bash -c "head -c 1500000000 /dev/zero | $(printf '%q' "$cli") -")

cpu=$(lscpu | awk -F: '/^Model name/ {sub(/^ +/, "", $2); print $2; exit}')
failed=0
row() { # label measured-ratio comparison goal
    local verdict
    verdict=$(awk -v m="$2" -v op="$3" -v g="$4" 'BEGIN {print ((op == ">=" ? m >= g : m <= g) ? "PASS" : "FAIL")}')
    [[ $verdict == FAIL ]] && failed=1
    printf '%-52s %9.2fx   %s %-5s  %s\n' "$1" "$2" "$3" "$4x" "$verdict"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.4f", a / b}'; }
text_size() { mipsel-linux-gnu-size -A "$1" | awk '$1 == ".text" {printf "%d KiB", $2 / 1024}'; }

echo
echo "== summary on $cpu, $(nproc) cores; files in $work"
for size in 64k 2m 32m; do
    printf 'real%s.elf: .text %s, %d bytes\n' "$size" "$(text_size "$work/real$size.elf")" "$(stat -c %s "$work/real$size.elf")"
done
printf 'median of %d rounds, seconds:' "$rounds"
for name in "${names[@]}"; do printf ' %s %.4f ' "$name" "${seconds[$name]}"; done
echo
printf '%-52s %10s   %-8s  %s\n' "target" "measured" "goal" "result"
for size in 2m 32m; do
    row "Join of real$size / cat of the object and its text" "$(ratio "${seconds[join$size]}" "${seconds[copy-join$size]}")" "<=" 2
    row "Merge of real$size / cat of the object and its text" "$(ratio "${seconds[merge$size]}" "${seconds[copy-merge$size]}")" "<=" 2
done
row "Join of real64k / --version" "$(ratio "${seconds[join64k]}" "${seconds[version]}")" "<=" 1.3
for size in 2m 32m; do
    row "--update replacing every block of real$size / -o" "$(ratio "${seconds[update$size]}" "${seconds[join$size]}")" "<=" 1.5
done
row "Join of real32m: peak / (object + text + 32 MiB)" "$(budget_ratio "$peak" "$work/real32m.elf" "$work/ref-join32m.bas")" "<=" 1
# The update reads the object and holds the program whole beside what the
# conversion holds.
row "--update of real32m: peak / (object + program + text + 32 MiB)" \
    "$(budget_ratio "$update_peak" "$work/real32m.elf" "$work/base32m.bas" "$work/ref-join32m.bas")" "<=" 1
row "hostile: Join of random words / cat of it and its text" "$(ratio "${seconds[join-random]}" "${seconds[copy-random]}")" "<=" 2
row "hostile: peak / (object + text + 32 MiB)" "$(budget_ratio "$random_peak" "$random" "$work/ref-random.bas")" "<=" 1
row "hostile: 100,000 warning lines: peak / budget" \
    "$(budget_ratio "$warnings_peak" "$obj_warnings" "$work/warnings.bas")" "<=" 1
row "hostile: 100,000 symbols: peak / budget" "$(budget_ratio "$symbols_peak" "$obj_symbols" "$work/symbols.bas")" "<=" 1
if [[ -n $window_ratio ]]; then
    row "window Join run / setPlainText (4 MiB .text)" "$window_ratio" "<=" 1.5
else
    echo "window Join run / setPlainText: not measured (no window-bench)"
    failed=1
fi
printf 'peak KiB: Join of real32m %d, its --update %d, random words %d, 100,000 warning lines %d, 100,000 symbols %d, 1.5 GB of zeros on standard input %d\n' \
    "$peak" "$update_peak" "$random_peak" "$warnings_peak" "$symbols_peak" "$zeros_peak"
exit "$failed"

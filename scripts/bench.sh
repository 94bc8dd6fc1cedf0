#!/usr/bin/env bash
# Measures speed and memory: builds the benchmarks, runs the engine and
# window benchmarks, then times whole processes on one generated object -
# the command line against `readelf -x .text` and `xxd -p` of the same bytes,
# alternating the commands round by round so that no one of them gets a
# quieter machine - with --update of a BASIC program among them, and ends with
# a table of the targets, PASS or FAIL.
# The exit status is 1 when a target fails.
#
# Usage: scripts/bench.sh [ROUNDS]    (default 9 timed rounds)
# The objects and outputs go to a tmpfs (/dev/shm) when it has room, so the
# commands are compared on their own work, not on the disk's; BENCH_WORK=DIR
# chooses another folder. One more command, timed with the others but not a
# target, writes the command line's output to the disk of the build folder,
# where it also waits for the file to be made durable before replacing the
# old one, which the dumpers do not do.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-9}
build=build-bench
disk_work=$build/bench-run
# About 600 MiB of objects and outputs at a time.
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
mkdir -p "$work" "$disk_work"
rm -f "$work"/times.*
# The outputs run to hundreds of MiB; the objects stay for a rerun by hand.
trap 'rm -f "$work"/*.bas "$work"/*.txt "$disk_work"/*.bas' EXIT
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

echo "== generating objects"
obj=$work/text32-fn5000.elf
obj_half_size=$work/text16-fn5000.elf
obj_half_functions=$work/text32-fn2500.elf
"$make_object" --text-mib 32 --functions 5000 "$obj"
"$make_object" --text-mib 16 --functions 5000 "$obj_half_size"
"$make_object" --text-mib 32 --functions 2500 "$obj_half_functions"

# Hostile objects, for memory only: random words in 7,700 functions draw
# about 100,000 warning lines, and 100,000 functions as many symbols.
obj_random=$work/text32-random.elf
obj_symbols=$work/text32-fn100000.elf
"$make_object" --text-mib 32 --functions 7700 --random-words "$obj_random"
"$make_object" --text-mib 32 --functions 100000 "$obj_symbols"

# The bare .text bytes for xxd, cut out at the offset and size readelf reports.
text=$work/text32.bin
read -r text_offset text_size < <(readelf -SW "$obj" |
    awk '{for (i = 1; i < NF; ++i) if ($i == ".text") {print $(i + 3), $(i + 4); exit}}')
dd if="$obj" of="$text" bs=1M iflag=skip_bytes,count_bytes skip=$((16#$text_offset)) count=$((16#$text_size)) \
    status=none

# --update puts the 5000 blocks into a program that holds the 2500 blocks of
# the other object: half of them are replaced, half added. Each timed run
# starts from a fresh copy of it, made untimed.
base_program=$work/update-base.bas
"$cli" -m join -o "$base_program" "$obj_half_functions" 2>/dev/null

q() { printf '%q' "$1"; }
names=(cli readelf xxd cli-16mib cli-2500fn cli-disk cli-update)
declare -A prepare=(
    [cli-update]="cp $(q "$base_program") $(q "$work/update.bas")"
)
declare -A command=(
    [cli]="$(q "$cli") -m join -o $(q "$work/cli.bas") $(q "$obj") 2>/dev/null"
    [readelf]="readelf -x .text $(q "$obj") > $(q "$work/readelf.txt")"
    [xxd]="xxd -p $(q "$text") > $(q "$work/xxd.txt")"
    [cli-16mib]="$(q "$cli") -m join -o $(q "$work/half-size.bas") $(q "$obj_half_size") 2>/dev/null"
    [cli-2500fn]="$(q "$cli") -m join -o $(q "$work/half-functions.bas") $(q "$obj_half_functions") 2>/dev/null"
    [cli-disk]="$(q "$cli") -m join -o $(q "$disk_work/cli.bas") $(q "$obj") 2>/dev/null"
    [cli-update]="$(q "$cli") -m join --update $(q "$work/update.bas") $(q "$obj") 2>/dev/null"
)

# EPOCHREALTIME has microseconds; its decimal mark follows the locale.
# Dirty pages are written out first, untimed: the fsync of the command
# line's output would otherwise also pay for the dumpers' outputs.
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
peak=$(peak_kib "$cli" -m join -o "$work/cli.bas" "$obj")
object_bytes=$(stat -c %s "$obj")
output_bytes=$(stat -c %s "$work/cli.bas")
budget=$(((object_bytes + output_bytes) / 1024 + 32 * 1024))
cp "$base_program" "$work/update.bas"
update_peak=$(peak_kib "$cli" -m join --update "$work/update.bas" "$obj")
program_bytes=$(stat -c %s "$base_program")
update_budget=$(((program_bytes + output_bytes) / 1024 + 32 * 1024))

# Peak memory of a run on a hostile object, and its budget (object + output
# + 32 MiB), both in KiB.
hostile_peak() {
    local peak
    peak=$(peak_kib "$cli" -m join -o "$work/hostile.bas" "$1")
    echo "$peak $((($(stat -c %s "$1") + $(stat -c %s "$work/hostile.bas")) / 1024 + 32 * 1024))"
}
read -r random_peak random_budget < <(hostile_peak "$obj_random")
read -r symbols_peak symbols_budget < <(hostile_peak "$obj_symbols")
random_lines=$("$cli" -m join -o "$work/hostile.bas" "$obj_random" 2>&1 >/dev/null | wc -l)
# What is no object is refused from its first bytes, not read whole first.
zeros_start=${EPOCHREALTIME//[.,]/}
zeros_peak=$(peak_kib bash -c "head -c 1500000000 /dev/zero | $(q "$cli") -")
zeros_seconds=$(awk -v us=$((${EPOCHREALTIME//[.,]/} - zeros_start)) 'BEGIN {printf "%.3f", us / 1e6}')

cpu=$(lscpu | awk -F: '/^Model name/ {sub(/^ +/, "", $2); print $2; exit}')
failed=0
row() { # label measured-ratio comparison goal
    local verdict
    verdict=$(awk -v m="$2" -v op="$3" -v g="$4" 'BEGIN {print ((op == ">=" ? m >= g : m <= g) ? "PASS" : "FAIL")}')
    [[ $verdict == FAIL ]] && failed=1
    printf '%-44s %9.2fx   %s %-5s  %s\n' "$1" "$2" "$3" "$4x" "$verdict"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.4f", a / b}'; }

echo
echo "== summary on $cpu, $(nproc) cores; files in $work"
printf 'object %s: 32 MiB .text, 5000 functions, %d bytes; output %d bytes\n' "$(basename "$obj")" \
    "$object_bytes" "$output_bytes"
printf 'median of %d rounds, seconds:' "$rounds"
for name in "${names[@]}"; do printf ' %s %.3f ' "$name" "${seconds[$name]}"; done
echo
printf '%-44s %10s   %-8s  %s\n' "target" "measured" "goal" "result"
row "readelf -x .text time / cli -o time" "$(ratio "${seconds[readelf]}" "${seconds[cli]}")" ">=" 20
row "xxd -p time / cli -o time" "$(ratio "${seconds[xxd]}" "${seconds[cli]}")" ">=" 5
row "cli time, 32 MiB / 16 MiB .text" "$(ratio "${seconds[cli]}" "${seconds[cli-16mib]}")" "<=" 2
row "cli time, 5000 / 2500 functions" "$(ratio "${seconds[cli]}" "${seconds[cli-2500fn]}")" "<=" 2
row "cli peak memory / (object + output + 32 MiB)" "$(ratio "$peak" "$budget")" "<=" 1
row "cli --update time / cli -o time" "$(ratio "${seconds[cli-update]}" "${seconds[cli]}")" "<=" 1.5
row "--update peak / (program + text + 32 MiB)" "$(ratio "$update_peak" "$update_budget")" "<=" 1
row "random words: peak / budget" "$(ratio "$random_peak" "$random_budget")" "<=" 1
row "100,000 symbols: peak / budget" "$(ratio "$symbols_peak" "$symbols_budget")" "<=" 1
row "1.5 GB of zeros on stdin: peak / 32 MiB" "$(ratio "$zeros_peak" $((32 * 1024)))" "<=" 1
if [[ -n $window_ratio ]]; then
    row "window Join run / setPlainText (4 MiB .text)" "$window_ratio" "<=" 1.5
else
    echo "window Join run / setPlainText: not measured (no window-bench)"
    failed=1
fi
printf 'peak %d KiB of %d KiB allowed; --update: %d KiB of %d KiB\n' "$peak" "$budget" "$update_peak" "$update_budget"
printf 'hostile objects: random words (%d message lines) %d KiB of %d KiB; 100,000 symbols %d KiB of %d KiB\n' \
    "$random_lines" "$random_peak" "$random_budget" "$symbols_peak" "$symbols_budget"
printf 'zeros on standard input: refused in %.3f s (with the time of measuring), peak %d KiB\n' "$zeros_seconds" \
    "$zeros_peak"
printf 'for reference, not a target: cli -o onto the disk of %s, the file made durable: %.3f s (xxd -p time / it %.2fx)\n' \
    "$build" "${seconds[cli-disk]}" "$(ratio "${seconds[xxd]}" "${seconds[cli-disk]}")"
exit "$failed"

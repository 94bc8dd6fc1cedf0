#!/usr/bin/env bash
# Cross-compiles the command line for Windows with MinGW-w64 and runs it under
# Wine on the fixtures, so that the Windows branches (UTF-16 arguments, the
# ANSI code page, MoveFileExW, binary standard streams) are built and give the
# same bytes as on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/checks.sh

scripts/windows-build.sh
build=build-windows

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
cli=$PWD/$build/cli/divevavavozo-cli.exe
golden=$PWD/tests/fixtures/golden
work=$build/check
rm -rf "$work"
mkdir -p "$work"
cp tests/fixtures/*.elf "$work/"
cd "$work"
export WINEPREFIX="$PWD/wineprefix" WINEDEBUG=-all SOURCE_DATE_EPOCH=1425564429

run() { "$wine" "$cli" "$@" 2>/dev/null; }

for object in sample crossblock calls mainlast; do
    for mode in join merge; do
        check "$object $mode to standard output" cmp -s <(run -m "$mode" -n sample "$object.elf") \
            "$golden/$object-$mode.bas"
        echo "an earlier file" >"Grüße $mode.bas"
        check "$object $mode over an earlier file" run -m "$mode" -n sample -o "Grüße $mode.bas" "$object.elf"
        check "$object $mode file bytes" cmp -s "Grüße $mode.bas" "$golden/$object-$mode.bas"
    done
done
check "the object from a pipe, the text to -o -" cmp -s <(cat sample.elf | run -n sample -o - -) \
    "$golden/sample-join.bas"
sed 's/0085102A/DEADBEEF/' "$golden/crossblock-join.bas" >"Grüße prog.bas"
check "the program differs before the update" test "$(cmp -s "Grüße prog.bas" "$golden/crossblock-join.bas"; echo $?)" = 1
check "update replaces a changed block" run --update "Grüße prog.bas" crossblock.elf
check "updated program bytes" cmp -s "Grüße prog.bas" "$golden/crossblock-join.bas"
# Updates of one program at the same time take turns, as two rules of make -j
# do: each holds its lock until its new program is in place, so every block
# is kept, and nothing is left beside the program.
printf '10 PRINT 1\r\n' >"Grüße turns.bas"
updates=()
for i in 1 2 3 4 5 6 7 8; do
    run -m merge -n "blk$i" --update "Grüße turns.bas" sample.elf &
    updates+=($!)
done
all_updated=0
for update in "${updates[@]}"; do wait "$update" || all_updated=1; done
check "concurrent updates all succeed" test "$all_updated" = 0
for i in 1 2 3 4 5 6 7 8; do
    check "concurrent update $i kept its block" test "$(grep -c "^CFunction blk$i"$'\r'"\$" "Grüße turns.bas")" = 1
done
check "the program's lines before the blocks are kept" test "$(head -c 12 "Grüße turns.bas")" = $'10 PRINT 1\r'
cp sample.elf kept.elf
check "the source as destination is refused" test "$(run -o kept.elf kept.elf; echo $?)" = 1
check "the source is kept" cmp -s kept.elf sample.elf
# The messages as on Linux: the object named, no colour into a pipe, and the
# JSON of the diagnostics.
messages=$("$wine" "$cli" -o out.bas frames.elf 2>&1 >/dev/null | tr -d '\r')
check "a warning names the object" grep -q "^divevavavozo-cli: frames.elf: warning: lcd_frames writes frames_drawn" <<<"$messages"
check "no colour into a pipe" test "$(grep -c $'\33' <<<"$messages")" = 0
json=$("$wine" "$cli" --diagnostics-format=json -o out.bas crossblock.elf 2>&1 >/dev/null | tr -d '\r')
check "the diagnostics as JSON" grep -q '^\[{"level":"note","kind":"helper-opens","file":"crossblock.elf"' <<<"$json"
check "no temporary file is left" test "$(find . -maxdepth 1 \( -name '.*tmp' -o -name '.*.old' \) | wc -l)" = 0

checks_done windows

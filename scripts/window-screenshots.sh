#!/usr/bin/env bash
# Walks the window as a person would, under IceWM on a virtual screen, and
# takes the README's pictures: a FILE that does not exist, the suggested
# .BAS name taken with Enter, the keys, the table of functions after a Join
# run (docs/window.png; docs/window-icon.png is the screen, whose title bar
# and task bar show the icon), a larger window (docs/window-resized.png), a
# failed write and its box (docs/window-failed-write.png), and then the window
# at 1.5x scale on a 1280x800 screen (docs/window-scaled.png), which must stay
# on the screen. Look at the pictures after a change of the window.
# Usage: scripts/window-screenshots.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh window
build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target divevavavozo -j"${JOBS:-8}" >/dev/null
source scripts/checks.sh

work=$(mktemp -d)
started=()
stop_all() {
    [ ${#started[@]} -eq 0 ] || kill "${started[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    started=()
}
finish() {
    stop_all
    rm -rf "$work"
}
trap finish EXIT

# A virtual screen of $1 with the window manager; the program's settings
# of its own, so that nothing is remembered from a person's runs.
screen() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
    started+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=:$(cat "$work/display")
    icewm 2>/dev/null &
    started+=($!)
    for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
}
export XDG_CONFIG_HOME=$work/config
pattern() { printf '^%s$' "$(sed 's/[].[\*^$]/\\&/g' <<<"$1")"; }
# The visible window titled exactly $1, waiting up to 10 s.
window() { timeout 10 xdotool search --sync --onlyvisible --name "$(pattern "$1")" 2>/dev/null | head -1; }
gone() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "$(pattern "$1")" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
# Types $2 (nothing: only Enter; "-": Escape) into the window titled $1.
answer() {
    local dialog
    dialog=$(window "$1")
    [ -n "$dialog" ] || { echo "FAILED: no window \"$1\""; return 1; }
    xdotool windowactivate --sync "$dialog"
    sleep 0.5
    case $2 in
    -) xdotool key Escape ;;
    "") xdotool key Return ;;
    *) xdotool key ctrl+a && xdotool type --delay 10 "$2" && xdotool key Return ;; # over the name suggested
    esac
    gone "$1" || { import -window root /tmp/wt29/stuck.png; return 1; }
}
written() {
    for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done
    return 1
}
key() {
    xdotool windowactivate --sync "$main"
    sleep 0.3
    xdotool key "$@"
}
# The frame of window $1 lies on the screen of $2 x $3.
on_screen() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    # The position is the client's; its title bar is above it.
    [ "$Y" -ge 20 ] && [ "$X" -ge 0 ] && [ $((X + WIDTH)) -le "$2" ] && [ $((Y + HEIGHT)) -le "$3" ]
}

objects=$work/objects
mkdir -p "$objects"
cp tests/fixtures/sample.elf "$objects/"

screen 1280x1024
"$build/app/divevavavozo" "$objects/missing.elf" 2>/dev/null &
started+=($!)
program=$!
check "a FILE that does not exist is said first" answer "DivevaVavozo: error" ""
check "then the .ELF dialog" answer ".ELF file" "$objects/sample.elf"
# Enter takes the name suggested, in the object's folder.
check "the .BAS dialog suggests sample.bas beside the object" answer ".BAS file" ""
main=$(window "sample.elf - DivevaVavozo")
check "the title names the source" test -n "$main"
key ctrl+j
check "Ctrl+J runs Join into the suggested file" written "$objects/sample.bas"
sleep 0.5
# A row of the table: its lines show beside it, and the listing goes to its block.
xdotool mousemove --window "$main" 60 470 click 1
xdotool mousemove 1270 5
sleep 1
import -window root docs/window-icon.png
import -window "$main" docs/window.png

key F1
check "F1 opens the help" answer "Help:" ""
key ctrl+o
check "Ctrl+O opens the .ELF dialog, Escape cancels" answer ".ELF file" -
check "and the files stay" test -n "$(window "sample.elf - DivevaVavozo")"

xdotool windowsize "$main" 1100 860
sleep 1
import -window "$main" docs/window-resized.png
check "the window follows a resize" test "$(identify -format %w "docs/window-resized.png")" -ge 1100

key ctrl+o
answer ".ELF file" "$objects/sample.elf"
answer ".BAS file" "$objects/gone/nope.bas" # a folder that is not there
key ctrl+m
check "a failed write opens a box" test -n "$(window "DivevaVavozo: error")"
sleep 0.5
import -window root docs/window-failed-write.png
answer "DivevaVavozo: error" ""
key ctrl+q
check "Ctrl+Q ends the program with status 0" wait "$program"
stop_all

screen 1280x800
QT_SCALE_FACTOR=1.5 "$build/app/divevavavozo" "$objects/sample.elf" 2>/dev/null &
started+=($!)
answer ".BAS file" -
main=$(window "sample.elf - DivevaVavozo")
key Return
sleep 1
check "at 1.5x on 1280x800 the window stays on the screen" on_screen "$main" 1280 800
import -window root docs/window-scaled.png

checks_done "window walk"
echo "wrote docs/window.png, docs/window-icon.png, docs/window-resized.png, docs/window-failed-write.png and docs/window-scaled.png"

#!/usr/bin/env bash
# Takes the README's pictures of the window after a Join run of the bundled
# sample, under IceWM on a virtual screen: docs/window.png, the window alone,
# and docs/window-icon.png, the screen, whose title bar and task bar show the
# window's icon. Usage: scripts/window-screenshots.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh window
build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target divevavavozo -j"${JOBS:-8}" >/dev/null

work=$(mktemp -d)
started=()
finish() {
    [ ${#started[@]} -eq 0 ] || kill "${started[@]}" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

Xvfb -displayfd 3 -screen 0 840x720x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
started+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

icewm 2>/dev/null &
started+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window && break; sleep 0.1; done

"$build/app/divevavavozo" 2>/dev/null &
started+=($!)
answer() {
    local dialog
    dialog=$(xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
    xdotool windowactivate --sync "$dialog"
    sleep 0.5
    xdotool type --delay 10 "$2"
    xdotool key Return
}
cp tests/fixtures/sample.elf "$work/"
answer '\.ELF file' "$work/sample.elf"
answer '\.BAS file' "$work/sample.bas"

window=$(xdotool search --sync --onlyvisible --name '^DivevaVavozo$' | head -1)
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" 220 17 click 1 # the Join button
for _ in $(seq 100); do [ -s "$work/sample.bas" ] && break; sleep 0.1; done
xdotool mousemove 830 5 # the pointer off the window
sleep 1
import -window root docs/window-icon.png
import -window "$window" docs/window.png
echo "wrote docs/window-icon.png and docs/window.png"

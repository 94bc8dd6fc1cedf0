#!/usr/bin/env bash
# Starts the window program given (under xvfb-run, no window manager needed)
# and checks that its window carries the icon, the property window managers
# draw in the title bar and the task bar, at the smallest and largest size.
# Usage: xvfb-run -a scripts/window-icon-check.sh PROGRAM
set -euo pipefail

"$1" 2>/dev/null &
program=$!
trap 'kill "$program" 2>/dev/null || true' EXIT

# A loaded machine (the test command runs its parts side by side) may take
# seconds to show the window.
icons=
for _ in $(seq 300); do
    window=$(xwininfo -root -tree | awk '/"DivevaVavozo"/ { print $1; exit }')
    if [[ -n $window ]]; then
        icons=$(xprop -len 10000000 -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' || true)
        [[ -n $icons ]] && break
    fi
    sleep 0.1
done
grep -qx 'Icon (16 x 16)' <<<"$icons" && grep -qx 'Icon (256 x 256)' <<<"$icons" ||
    { echo "after 30 s: window ${window:-not shown}, icons: ${icons:-none}"; exit 1; }

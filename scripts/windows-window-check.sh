#!/usr/bin/env bash
# Runs the Windows window program under Wine on a virtual X server with a
# window manager and uses it as a person would: the file dialogs typed into,
# the buttons clicked and the keys pressed, the help box read, the table
# sorted and a row selected, the window resized, a file dropped, a write that
# fails, the folders remembered from run to run, the window at 150% and 200%
# of 96 dots per inch, the window closed. The files written and the clipboard
# are compared with the expected files.
# UPDATE_SCREENSHOT=1 also copies the screenshots of the window after a Join
# run (docs/window-windows.png) and at 150% (docs/window-windows-scaled.png).
set -Eeuo pipefail
# A command that fails outside a check ends the walk, in a function too:
# say which (one that fails at once may mean the X server went away).
trap '((BASH_SUBSHELL)) || echo "FAILED: line $LINENO: $BASH_COMMAND" >&2' ERR
cd "$(dirname "$0")/.."
root=$PWD

scripts/windows-build.sh
build=$root/build-windows
golden=$root/tests/fixtures/golden
work=$build/window-check
# The probe that reads back the window and the clipboard is a test tool,
# built beside the programs with the same compiler.
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static -municode -o "$build/probe.exe" tests/windows/probe.cpp

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# The prefix is kept from run to run, since making one takes a while.
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
mkdir -p "$work"
find "$work" -mindepth 1 -maxdepth 1 ! -name wineprefix -exec rm -rf {} +
files=$work/files
mkdir -p "$files/Grüße" "$files/objects"
cp tests/fixtures/sample.elf "$files/"
cp tests/fixtures/frames.elf "$files/objects/"

source scripts/checks.sh
# A step the rest cannot do without.
fail() {
    echo "FAILED: $*"
    failed=$((failed + 1))
    checks_done "windows window"
    exit 1
}

# The program is run as the Windows archive delivers it.
cmake --build "$build" --target package >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
archive=DivevaVavozo-$version-windows-x86_64
(mkdir "$work/archive" && cd "$work/archive" && cmake -E tar xf "$build/$archive.zip")
check "the archive holds both programs and the README" test "$(cd "$work/archive" && find . -type f | sort)" = \
    "$(printf './%s/%s\n' "$archive" README.md "$archive" divevavavozo-cli.exe "$archive" divevavavozo.exe)"
exe=$work/archive/$archive/divevavavozo.exe
resources=$(x86_64-w64-mingw32-windres -i "$exe" -O rc)
check "the program has an icon" grep -q RT_GROUP_ICON <<<"$resources"
check "and a version resource" grep -q "VALUE \"ProductVersion\", \"$version\"" <<<"$resources"

pids=()
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

# A display number of the server's own choosing, so parallel runs do not meet.
Xvfb -noreset -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
# The US layout with three letters it lacks in place of `[] (unused here):
# Wine turns only the keys of a layout's main block into characters.
cat >"$work/keymap.xkb" <<'EOF'
xkb_keymap {
    xkb_keycodes { include "evdev+aliases(qwerty)" };
    xkb_types { include "complete" };
    xkb_compat { include "complete" };
    xkb_symbols {
        include "pc+us+inet(evdev)"
        override key <TLDE> { [ udiaeresis, Udiaeresis ] };
        override key <AD11> { [ odiaeresis, Odiaeresis ] };
        override key <AD12> { [ ssharp ] };
    };
};
EOF
xkbcomp -w 0 "$work/keymap.xkb" "$DISPLAY"
[[ $(xkbcomp -w 0 "$DISPLAY" - 2>/dev/null) == *udiaeresis* ]] || { echo "the keyboard map was not taken" >&2; exit 1; }

# No Mono or Gecko installers asked for; Wine draws the Windows frame itself,
# so that the window's own title bar shows; X: is the files folder.
WINEDLLOVERRIDES="mscoree,mshtml=" timeout 300 "$wine" wineboot --init >/dev/null 2>&1
timeout 60 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
timeout 60 "$wineserver" -w
ln -sfn "$files" "$WINEPREFIX/dosdevices/x:"
# Nothing remembered from an earlier walk, and 96 dots per inch.
timeout 60 "$wine" reg delete 'HKCU\Software\DivevaVavozo' /f >/dev/null 2>&1 || true
timeout 60 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
timeout 60 "$wineserver" -w
# Debian's Wine does not find its own fonts (Marlett draws the frame's close
# box) unless they are in the prefix.
cp -u /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"

probe() { timeout 30 "$wine" "$build/probe.exe" "$@"; }
title_pattern() { printf '^%s$' "$(sed 's/[].[\*^$]/\\&/g' <<<"$1")"; }
# The id of the visible window titled exactly $1, waiting up to 30 s.
# The first start in a new prefix can be slow beside the other checks.
window() { timeout 90 xdotool search --sync --onlyvisible --name "$(title_pattern "$1")" 2>/dev/null | head -1 || true; }
gone() {
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name "$(title_pattern "$1")" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
# Types $2 into the file name field of the dialog titled $1 and presses Enter,
# presses Enter alone when $2 is "=" (the name the dialog suggests), or
# presses Esc when $2 is empty.
answer() {
    local dialog
    dialog=$(window "$1")
    [[ -n $dialog ]] || fail "no dialog \"$1\""
    timeout 10 xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    sleep 0.5
    # Alt+N ("File name:") puts the focus in the name, its text selected,
    # wherever the dialog put it.
    if [[ $2 = = ]]; then
        xdotool key alt+n Return
    elif [[ -n $2 ]]; then
        xdotool key alt+n
        xdotool type --delay 30 "$2"
        xdotool key Return
    else
        xdotool key Escape
    fi
    gone "$1" || fail "dialog \"$1\" stayed open"
}
# Clicks at $1,$2 of the main window's client area, under the frame that
# Wine draws as wide at the sides as at the bottom.
click_at() {
    local geometry client WIDTH HEIGHT
    geometry=$(xdotool getwindowgeometry --shell "$main")
    eval "$(grep -E '^(WIDTH|HEIGHT)=' <<<"$geometry")"
    client=$(control window | cut -d'|' -f2 | cut -d, -f3,4)
    local frame=$(((WIDTH - ${client%,*}) / 2))
    local top=$((HEIGHT - ${client#*,} - frame))
    xdotool mousemove --window "$main" $((frame + $1)) $((top + $2)) click 1
}
# Clicks the first cell of row $1 (from 0, as shown) of the table.
click_row() {
    local at
    at=$(probe row "$title" "$1" | tr -d '\r')
    [[ -n $at ]] || fail "no row $1 in the table"
    click_at "${at%,*}" "${at#*,}"
}
# Clicks the middle of the button captioned $1.
click() {
    local x y w h
    IFS=, read -r x y w h <<<"$(control "$1" | cut -d'|' -f2)"
    click_at $((x + w / 2)) $((y + h / 2))
}
# The line of the control $1 (or of the window itself, "window") in what the
# probe says of the main window.
control() {
    case $1 in
    window) sed -n 1p ;; pane) sed -n 2p ;; table) grep '^SysListView32|' ;; lines) grep '^Edit|' ;;
    *) grep "^Button|.*|&$1\$" ;;
    esac <<<"$(probe window "$title" | tr -d '\r')"
}
focused() { [[ $(control "$1") == *"|focused"* ]]; }
# Waits up to 30 s for the file $1 to be written, and for the run to end:
# keys pressed while it runs are dropped.
written() {
    for _ in $(seq 300); do
        if [[ -s $1 ]]; then
            sleep 1
            return 0
        fi
        sleep 0.1
    done
    return 1
}
# The stamp line names the base name and the moment of the run.
stamped() {
    local first
    first=$(head -n 1 "$1" | iconv -f "$2" -t UTF-8)
    [[ $first =~ ^\'\ \ File\ $3\.bas\ \ written\ [0-3][0-9]-[A-Z][a-z][a-z]-20[0-9][0-9]\ \ [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$'\r'$ ]]
}
# Equal to the expected file from the second line on.
same_text() { cmp -s <(tail -n +2 "$1") <(tail -n +2 "$2"); }
files_now() { (cd "$files" && find . -type f | sort); }

(cd "$files" && "$wine" "$exe" >"$work/program.log" 2>&1; echo $? >"$work/status") &
pids+=($!)

dialog=$(window ".ELF file")
main=$(window "DivevaVavozo")
check "the .ELF file dialog at start" test -n "$dialog"
[[ -n $main ]] || fail "no main window"
active() {
    for _ in $(seq 50); do
        [[ $(xdotool getactivewindow 2>/dev/null) = "$1" ]] && return 0
        sleep 0.1
    done
    return 1
}
check "over the window" active "$dialog"
answer ".ELF file" 'X:\sample.elf'
answer ".BAS file" 'X:\Grüße\Größe'
# The title names the source.
title="sample.elf - DivevaVavozo"

check "the window: client area 780 x 640, sizing border and close box, no minimise or maximise box" \
    test "$(control window)" = "DivevaVavozoWindow|0,0,780,640|sizing sysmenu|$title"
eval "$(xdotool getwindowgeometry --shell "$main")"
check "the window is centred" test $((X + WIDTH / 2)) -ge 639 -a $((X + WIDTH / 2)) -le 641 \
    -a $((Y + HEIGHT / 2)) -ge 511 -a $((Y + HEIGHT / 2)) -le 513
check "the pane: rich edit at 5,35, 760 x 600, both scroll bars, with the focus" \
    test "$(control pane | cut -d'|' -f1-3)" = "RichEdit50W|5,35,760,600|focused tabstop hscroll vscroll"
check "the pane lists the choice" test "$(control pane | cut -d'|' -f4)" = \
    "'  processing X:\\sample.elf\\n'  saving to  X:\\Grüße\\Größe.bas\\n \\n'  Select Merge or Join to start processing\\n "
for button in Merge:5 Join:150 New:300 Help:450; do
    check "the ${button%:*} button" test "$(control "${button%:*}")" = "Button|${button#*:},5,140,25|tabstop|&${button%:*}"
done

click Join
check "Join writes the file, .bas added to the name" written "$files/Grüße/Größe.bas"
check "Join: the stamp line" stamped "$files/Grüße/Größe.bas" CP1252 "Größe"
check "Join: the text" same_text "$files/Grüße/Größe.bas" "$golden/sample-join.bas"
probe clipboard >"$work/join-clipboard.txt" || true
check "Join: the same text on the clipboard" same_text "$work/join-clipboard.txt" "$golden/sample-join.bas"
check "Join: the clipboard's stamp line" stamped "$work/join-clipboard.txt" UTF-8 "Größe"
check "Join: the listing shows the text" test "$(control pane | grep -o '\\nEnd CFunction\\n' | wc -l)" = 3

# Below the listing, three fifths of the area, the table and the row's lines.
check "after a run the listing takes the top of the area" test "$(control pane | cut -d'|' -f2)" = "5,35,760,360"
check "the table below it" test "$(control table | cut -d'|' -f2-3)" = "5,399,456,236|tabstop"
check "the row's lines beside the table" test "$(control lines | cut -d'|' -f2,4)" = \
    "465,399,300,236|Select a row to see its warnings here."
probe table "$title" | tr -d '\r' >"$work/table.txt" || true
check "the table's rows, as the run reported them" test "$(cat "$work/table.txt")" = "$(printf '%s\n' \
    'Name|Kind|Verdict|Why|Words|Carries' \
    'lcd_pos|function|runs||17|' 'lcd_put|function|runs||20|' 'lcd_line|function|runs||46|' \
    'cell|static helper|runs|||')"
# A click on a header sorts by it, a second one the other way.
IFS=, read -r tx ty _ _ <<<"$(control table | cut -d'|' -f2)"
click_at $((tx + 10)) $((ty + 10))
sleep 0.5
check "a click on Name sorts by name" test "$(probe table "$title" | tr -d '\r' | sed 1d | cut -d'|' -f1 | tr '\n' ' ')" = \
    "cell lcd_line lcd_pos lcd_put "
click_at $((tx + 10)) $((ty + 10))
sleep 0.5
check "a second click the other way" test "$(probe table "$title" | tr -d '\r' | sed 1d | cut -d'|' -f1 | tr '\n' ' ')" = \
    "lcd_put lcd_pos lcd_line cell "
# The third row, lcd_line: its lines beside the table, its block in view.
click_row 2
sleep 0.5
check "a click selects the row" grep -q '^lcd_line|.*|selected$' <(probe table "$title" | tr -d '\r')
check "and shows its lines" test "$(control lines | cut -d'|' -f4)" = "Nothing to say: lcd_line runs."
sleep 1
timeout 30 import -window "$main" "$work/window.png"

click Help
help=$(window "Help:")
[[ -n $help ]] || fail "Help shows no box titled Help:"
probe window "Help:" | tr -d '\r' >"$work/help.txt" || true
check "the help box: an OK button only" test "$(grep -c '^Button|' "$work/help.txt")" = 1 \
    -a "$(grep '^Button|' "$work/help.txt" | cut -d'|' -f4)" = OK
check "the help box: no icon" test "$(grep -c '|icon' "$work/help.txt")" = 0
help_text=$(grep '^Static|' "$work/help.txt" | grep 'When choosing' | cut -d'|' -f4-)
check "the help text: 17 lines" test "$(grep -o '\\n' <<<"$help_text" | wc -l)" = 16
check "the help text: first and last lines" test \
    "${help_text%%\\n*}|${help_text##*\\n}" = \
    "When choosing the name of the file for the Basic output, |As well as writing to the destination BAS file, the output is copied to the clipboard."
xdotool key Return
check "OK closes the box" gone "Help:"

# Back from the box, the focus is on Help again; Shift+Tab walks the buttons
# backwards to the pane, which is read-only: Tab moves on from it; after the
# buttons come the table and the row's lines.
check "the focus back on Help" focused Help
for next in New Join Merge pane; do
    xdotool key shift+Tab
    sleep 0.3
    check "Shift+Tab to $next" focused "$next"
done
xdotool key Tab
sleep 0.3
check "Tab in the pane is not typed" test "$(control pane | grep -c $'\t')" = 0
check "and moves the focus to Merge" focused Merge
for next in Join New Help table lines pane; do
    xdotool key Tab
    sleep 0.3
    check "Tab to $next" focused "$next"
done

xdotool windowsize "$main" 1000 800
sleep 0.5
client=$(control window | cut -d'|' -f2 | cut -d, -f3,4)
area_width=$((${client%,*} - 20)) area_height=$((${client#*,} - 40))
check "the listing follows a resize" test "$(control pane | cut -d'|' -f2)" = \
    "5,35,$area_width,$((area_height * 3 / 5))"
check "and the table" test "$(control table | cut -d'|' -f2)" = \
    "5,$((35 + area_height * 3 / 5 + 4)),$((area_width * 3 / 5)),$((area_height - area_height * 3 / 5 - 4))"
check "the buttons stay" test "$(control Help | cut -d'|' -f2)" = "450,5,140,25"
xdotool windowsize "$main" 200 100
sleep 0.5
check "the window goes no smaller than 595 x 300" test "$(control window | cut -d'|' -f2)" = "0,0,595,300"
xdotool windowsize "$main" "$WIDTH" "$HEIGHT"
sleep 0.5

click New
answer ".ELF file" 'X:\sample.elf'
answer ".BAS file" 'X:\Grüße\sample.bas'
click Merge
check "Merge after New writes the new file" written "$files/Grüße/sample.bas"
check "Merge: the stamp line" stamped "$files/Grüße/sample.bas" CP1252 sample
check "Merge: the text, one block named after the file" same_text "$files/Grüße/sample.bas" "$golden/sample-merge.bas"
check "Merge: a row for the block" grep -qx \
    "sample|block|runs||$(grep -o '[0-9A-F]\{8\} ' "$golden/sample-merge.bas" | wc -l)|" <(probe table "$title" | tr -d '\r')

# The keys, with the focus in the pane.
timeout 10 xdotool windowactivate --sync "$main" 2>/dev/null || true
click_at 200 100
xdotool key F1
check "F1 opens the help" test -n "$(window "Help:")"
xdotool key Return
gone "Help:" || fail "the help box stayed open"
listing=$(control pane | cut -d'|' -f4)
xdotool key ctrl+o
answer ".ELF file" ''
check "Ctrl+O opens New; its cancel keeps the listing" test "$(control pane | cut -d'|' -f4)" = "$listing"
check "and the title" test "$(control window | cut -d'|' -f4)" = "$title"
rm -f "$files/Grüße/sample.bas"
xdotool key ctrl+j
check "Ctrl+J runs Join" written "$files/Grüße/sample.bas"
check "Ctrl+J: the text" same_text "$files/Grüße/sample.bas" "$golden/sample-join.bas"
rm -f "$files/Grüße/sample.bas"
xdotool key ctrl+m
check "Ctrl+M runs Merge" written "$files/Grüße/sample.bas"
check "Ctrl+M: the text" same_text "$files/Grüße/sample.bas" "$golden/sample-merge.bas"
rm -f "$files/Grüße/sample.bas"
xdotool key Return
check "Enter runs the last mode again" written "$files/Grüße/sample.bas"
check "Enter: Merge again" same_text "$files/Grüße/sample.bas" "$golden/sample-merge.bas"

before=$(files_now)
click New
answer ".ELF file" 'X:\sample.elf'
answer ".BAS file" ''
check "a cancelled destination is listed empty" test "$(control pane | cut -d'|' -f4)" = \
    "'  processing X:\\sample.elf\\n'  saving to  \\n \\n'  Select Merge or Join to start processing\\n "
click Join
for _ in $(seq 20); do
    probe clipboard >"$work/cancel-clipboard.txt" || true
    stamped "$work/cancel-clipboard.txt" UTF-8 test && break
    sleep 0.5
done
check "without a destination: the text on the clipboard" same_text "$work/cancel-clipboard.txt" "$golden/sample-join.bas"
check "without a destination: stamped test.bas" stamped "$work/cancel-clipboard.txt" UTF-8 test
check "without a destination: no file written" test "$(files_now)" = "$before"

# A write that fails: a box says so and what was kept; the clipboard keeps
# the text it had.
click New
answer ".ELF file" 'X:\sample.elf'
answer ".BAS file" 'Z:\proc\nope.bas'
click Join
box=$(window "DivevaVavozo: error")
[[ -n $box ]] || fail "a failed write opens no error box"
box_text=$(probe window "DivevaVavozo: error" | tr -d '\r' | grep '^Static|' | cut -d'|' -f4- | grep 'could not' || true)
check "the box names the file" grep -q '^Z:\\proc\\nope\.bas could not be written\.' <<<"$box_text"
check "and says what was kept" grep -q 'Any earlier file of that name was kept as it was' <<<"$box_text"
xdotool key Return
gone "DivevaVavozo: error" || fail "the error box stayed open"
probe clipboard >"$work/failed-clipboard.txt" || true
check "the clipboard keeps the earlier text" cmp -s "$work/failed-clipboard.txt" "$work/cancel-clipboard.txt"
check "the listing says what failed" grep -q ": error: cannot be written: " <<<"$(control pane | cut -d'|' -f4)"

# An object in a folder of its own: the .BAS dialog suggests its name in
# its folder; its warnings take their colour, the table its verdicts.
click New
answer ".ELF file" 'X:\objects\frames.elf'
[[ -n $(window ".BAS file") ]] || fail "no .BAS file dialog"
bas_dialog=$(probe window ".BAS file" | tr -d '\r' || true)
check "the .BAS dialog suggests the object's name" grep -q '|frames\.bas$' <<<"$bas_dialog"
answer ".BAS file" 'X:\Grüße\frames'
title="frames.elf - DivevaVavozo"
click Join
check "Join of frames.elf" written "$files/Grüße/frames.bas"
probe colours "$title" | tr -d '\r' >"$work/colours.txt" || true
check "warnings in their colour" test "$(grep -c "^9A5200 -|'  warning: " "$work/colours.txt")" = 3
check "the other lines in the pane's own" test "$(grep -c "^auto -|" "$work/colours.txt")" = \
    "$(($(wc -l <"$work/colours.txt") - 3))"
check "the table's verdicts" test "$(probe table "$title" | tr -d '\r' | sed 1d | cut -d'|' -f1,3 | tr '\n' ' ')" = \
    "lcd_frames|cannot run lcd_flip|cannot run lcd_clip|runs "
# A row that cannot run shows its warnings.
click_row 0
sleep 0.5
check "a row that cannot run shows its warnings" grep -q "^'  warning: lcd_frames writes frames_drawn" \
    <<<"$(control lines | cut -d'|' -f4)"
timeout 30 import -window "$main" "$work/window-frames.png"

# A drop: the object dropped is the source, and only the .BAS dialog opens,
# in the folder last written to for an object of its folder.
rm -f "$files/Grüße/frames.bas"
probe drop "$title" 'X:\objects\frames.elf'
check "a drop opens the .BAS file dialog" test -n "$(window ".BAS file")"
check "and not the .ELF file dialog" test -z "$(xdotool search --onlyvisible --name '^\.ELF file$' 2>/dev/null)"
answer ".BAS file" =
click Join
check "the suggested name in the folder remembered" written "$files/Grüße/frames.bas"
registry=$(timeout 60 "$wine" reg query 'HKCU\Software\DivevaVavozo' 2>/dev/null | tr -d '\r' || true)
check "the folders remembered in the registry" grep -q 'sourceFolder.*REG_SZ.*X:\\objects$' <<<"$registry"

timeout 10 xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key alt+F4
for _ in $(seq 300); do [[ -s $work/status ]] && break; sleep 0.1; done
check "closing ends the program with status 0" test "$(cat "$work/status" 2>/dev/null)" = 0

# At 150% and 200%: Wine tells the program the dots per inch of its
# registry. The window is laid out for them and stays on the screen.
dpi() {
    timeout 60 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    timeout 60 "$wineserver" -w
}
# Starts the program with the arguments given.
start() {
    rm -f "$work/status"
    (cd "$files" && "$wine" "$exe" "$@" >>"$work/program.log" 2>&1; echo $? >"$work/status") &
    pids+=($!)
}
dpi 144
start
# The .ELF dialog opens in the folder of the last object, remembered from
# the earlier run of the program.
answer ".ELF file" 'frames.elf'
answer ".BAS file" =
title="frames.elf - DivevaVavozo"
main=$(window "$title")
[[ -n $main ]] || fail "no main window at 150%"
starts_with() { [[ $1 == "$2"* ]]; }
check "at 150%: the remembered folders" starts_with "$(control pane | cut -d'|' -f4)" \
    "'  processing X:\\objects\\frames.elf\\n'  saving to  X:\\Grüße\\frames.bas\\n"
check "at 150%: the client area 1170 x 960" test "$(control window | cut -d'|' -f2)" = "0,0,1170,960"
check "at 150%: the buttons scaled" test "$(control Help | cut -d'|' -f2)" = "675,8,210,38"
eval "$(xdotool getwindowgeometry --shell "$main")"
check "at 150%: the window on the screen" test "$X" -ge 0 -a "$Y" -ge 0 -a $((X + WIDTH)) -le 1280 \
    -a $((Y + HEIGHT)) -le 1024
xdotool key ctrl+j
check "at 150%: Ctrl+J runs Join" written "$files/Grüße/frames.bas"
sleep 1
timeout 30 import -window "$main" "$work/window-scaled.png"
xdotool key ctrl+q
for _ in $(seq 300); do [[ -s $work/status ]] && break; sleep 0.1; done
check "Ctrl+Q ends the program with status 0" test "$(cat "$work/status" 2>/dev/null)" = 0

dpi 192
# A FILE that does not exist is said first, then the .ELF dialog opens.
start 'X:\missing.elf'
box=$(window "DivevaVavozo: error")
[[ -n $box ]] || fail "a missing FILE opens no error box"
check "a missing FILE is said at the start" grep -q '^Static|.*|X:\\missing\.elf does not exist\.' \
    <(probe window "DivevaVavozo: error" | tr -d '\r' || true)
xdotool key Return
gone "DivevaVavozo: error" || fail "the error box stayed open"
answer ".ELF file" ''
main=$(window "DivevaVavozo")
[[ -n $main ]] || fail "no main window at 200%"
title=DivevaVavozo
eval "$(xdotool getwindowgeometry --shell "$main")"
check "at 200%: as large as fits, on the screen" test "$X" -ge 0 -a "$Y" -ge 0 -a $((X + WIDTH)) -le 1280 \
    -a $((Y + HEIGHT)) -le 1024 -a "$WIDTH" -ge 1270
check "at 200%: the buttons scaled" test "$(control Help | cut -d'|' -f2)" = "900,10,280,50"
timeout 10 xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key ctrl+q
for _ in $(seq 300); do [[ -s $work/status ]] && break; sleep 0.1; done
check "at 200%: Ctrl+Q ends the program" test "$(cat "$work/status" 2>/dev/null)" = 0
dpi 96

if [[ ${UPDATE_SCREENSHOT:-0} = 1 && -s $work/window.png ]]; then
    cp "$work/window.png" docs/window-windows.png
    [[ -s $work/window-scaled.png ]] && cp "$work/window-scaled.png" docs/window-windows-scaled.png
fi
checks_done "windows window"

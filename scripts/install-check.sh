#!/usr/bin/env bash
# Checks what an installation gives a user, from the build folder given
# (default build/, with the window): cmake --install into a DESTDIR, where the
# installed command line must convert the sample, refuse what it cannot
# convert and leave a device it is pointed at a device, the README's Makefile
# run as written, the bash completion complete, the desktop entry validate,
# the manual pages render without warnings and name every option of --help,
# and the window carry its icon and answer --version without a display; then
# the Debian package, which must hold the same files, depend on Qt and give
# lintian no error. As root with apt-get (CI), the package is also installed,
# run and removed, unless divevavavozo is installed in /usr already.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/checks.sh

build=${1:-build}
work=$PWD/$build/install-check
root=$work/root
rm -rf "$work"
mkdir -p "$work"
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

files=(usr/bin/divevavavozo usr/bin/divevavavozo-cli usr/share/man/man1/divevavavozo-cli.1.gz
    usr/share/man/man1/divevavavozo.1.gz usr/share/bash-completion/completions/divevavavozo-cli
    usr/share/doc/divevavavozo/copyright usr/share/doc/divevavavozo/changelog.gz
    usr/share/applications/divevavavozo.desktop usr/share/icons/hicolor/scalable/apps/divevavavozo.svg)
for file in "${files[@]}"; do
    check "installs $file" test -f "$root/$file"
done

# The command line and the window as installed under PREFIX.
check_programs() {
    local prefix=$1 mode
    for mode in join merge; do
        check "$prefix/bin/divevavavozo-cli -m $mode" cmp -s tests/fixtures/golden/sample-$mode.bas \
            <(SOURCE_DATE_EPOCH=1425564429 "$prefix/bin/divevavavozo-cli" -m "$mode" -n sample \
                tests/fixtures/sample.elf 2>/dev/null)
    done
    check "$prefix/bin/divevavavozo-cli refuses an unlinked object" refuses "$prefix/bin/divevavavozo-cli" \
        tests/fixtures/unlinked.o "is not linked"
    check "$prefix/bin/divevavavozo shows its icon" xvfb-run -a scripts/window-icon-check.sh "$prefix/bin/divevavavozo"
    check "$prefix/bin/divevavavozo --version without a display" grep -q '^License MIT' \
        <(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/divevavavozo" --version)
}
# The command line given an object it cannot convert: status 1, the reason,
# no file.
refuses() {
    local cli=$1 object=$2 reason=$3 err status=0
    err=$("$cli" -o "$work/refused.bas" "$object" 2>&1) || status=$?
    [[ $status == 1 && $err == *"$reason"* && ! -e $work/refused.bas ]] || { printf '%s\n' "$err"; return 1; }
}
check_programs "$root/usr"

# Succeed, the output shown only on failure.
logged() { local out; out=$("$@" 2>&1) || { printf '%s\n' "$out"; return 1; }; }
# Succeed, printing nothing (on standard error, for the second).
no_output() { local out; out=$("$@" 2>&1) && [[ -z $out ]] || { printf '%s\n' "$out"; return 1; }; }
no_warnings() { local err; err=$("$@" 2>&1 >/dev/null) && [[ -z $err ]] || { printf '%s\n' "$err"; return 1; }; }
check "the desktop entry validates" no_output desktop-file-validate "$root/usr/share/applications/divevavavozo.desktop"
check "the desktop entry passes the file" grep -qx 'Exec=divevavavozo %f' "$root/usr/share/applications/divevavavozo.desktop"
# The options that --help lists: "-m,--mode MODE" and "-h, --help" alike.
help_options() { "$@" --help | awk '/^ +-/ { n = split($1 ($2 ~ /^--/ ? "," $2 : ""), names, ",")
    for (i = 1; i <= n; i++) if (names[i] != "") print names[i] }'; }
for program in divevavavozo-cli divevavavozo; do
    manual=$root/usr/share/man/man1/$program.1.gz
    check "the manual page of $program renders without warnings" no_warnings groff -man -ww -Tutf8 <(zcat "$manual")
    rendered=$(zcat "$manual" | groff -man -Tascii -P-cbou)
    for option in $(help_options env -u DISPLAY "$root/usr/bin/$program"); do
        check "the manual page of $program names $option" grep -qE -- "(^|[ ,])$option([ ,]|$)" <<<"$rendered"
    done
done

# The README shows --help as the program gives it: the first block of its
# section on the command line.
readme_help=$(awk '/^## The command line$/ { section = 1 } section && /^```/ { if (inside) exit; inside = 1; next } inside' README.md)
check "the README shows divevavavozo-cli --help as it is" test "$readme_help" = "$("$root/usr/bin/divevavavozo-cli" --help)"

# Each other example of the README from the fixture it names, run in a
# folder of its own under the name the example gives it: the first fenced
# block after the line that matches.
readme_block_after() { awk -v line="$1" 'index($0, line) { found = 1 } found && /^```/ { if (inside) exit; inside = 1; next }
    inside' README.md; }
examples=$work/examples
mkdir -p "$examples"
cp tests/fixtures/sample.elf "$examples/sample.elf"
cp tests/fixtures/frames.elf "$examples/frames.elf"
cp tests/fixtures/crossblock.elf "$examples/crossblock.elf"
cp tests/fixtures/lines.elf "$examples/lines.elf"
example() { (cd "$examples" && SOURCE_DATE_EPOCH=1425564429 "$root/usr/bin/divevavavozo-cli" "$@"); }
check "the README's output is the sample's" \
    test "$(readme_block_after '## The output')" = "$(example -n lcd sample.elf | tr -d '\r')"
check "the README's messages are frames.elf's" \
    test "$(readme_block_after 'here `tests/fixtures/frames.elf`')" = "$(example frames.elf 2>&1 >/dev/null)"
check "the README's source lines are lines.elf's" \
    test "$(readme_block_after '`tests/fixtures/lines.elf`, as `lines.elf`')" = \
    "$(example lines.elf 2>&1 >/dev/null)"
check "the README's --list-functions line is the sample's" \
    grep -qF "\`$(example --list-functions sample.elf | head -n 1)\`" README.md
check "the README's block line is crossblock.elf's" \
    grep -qF "$(example --list-functions crossblock.elf | grep '^block lcd_line')" <(tr '\n' ' ' <README.md | tr -s ' ')

# Bash completes the modes and every long option of --help.
completion=$root/usr/share/bash-completion/completions/divevavavozo-cli
completes() { bash -c 'source "$1"; COMP_WORDS=(divevavavozo-cli "${@:2}"); COMP_CWORD=$(($# - 1))
    _divevavavozo_cli; printf "%s\n" "${COMPREPLY[@]}"' completes "$completion" "$@"; }
check "bash completes the modes" test "$(completes -m '' | tr '\n' ' ')" = "join merge "
for option in $(help_options "$root/usr/bin/divevavavozo-cli" | grep -- '^--'); do
    check "bash completes $option" grep -qx -- "$option" <(completes "$option")
done

# A destination that is not a regular file is written in place, never
# replaced by one: first a FIFO and a copy of /dev/null's device in the work
# folder, then, only if those stay as they were, /dev/null itself.
mkfifo "$work/fifo"
stays() { local test=$1 file=$2; "$root/usr/bin/divevavavozo-cli" -o "$file" tests/fixtures/sample.elf 2>/dev/null <>"$file" &&
    test "$test" "$file"; }
check "-o FIFO leaves it a FIFO" stays -p "$work/fifo"
if [[ $(id -u) == 0 ]] && mknod "$work/null" c 1 3 && stays -c "$work/null" && stays -p "$work/fifo"; then
    check "-o /dev/null leaves /dev/null a device" stays -c /dev/null
fi

# The README's Makefile, as written, over the sample as lcd.c and a program
# of the user's: make builds game.bas, then has nothing left to do.
makefile=$work/makefile
mkdir -p "$makefile"
awk '/^```make$/ { inside = 1; next } /^```$/ { inside = 0 } inside' README.md >"$makefile/Makefile"
cp tests/fixtures/sample.c "$makefile/lcd.c"
printf '10 PRINT "game"\r\n' >"$makefile/game.bas"
check "the README's Makefile makes game.bas" logged env PATH="$root/usr/bin:$PATH" make -C "$makefile"
check "game.bas holds the blocks" grep -q '^CFunction lcd_line' "$makefile/game.bas"
check "then nothing is left to make" env PATH="$root/usr/bin:$PATH" make -q -C "$makefile"
# One compile line for every example: those of the README and of the manual
# page, with make's names for the files made plain.
compile_lines() { sed 's/\\-/-/g; s/\\e$/\\/' "$@" | awk '/^[ \t]*mipsel-linux-gnu-gcc / { line = ""; joining = 1 }
    joining { sub(/^[ \t]+/, ""); line = line $0; if (!sub(/ \\$/, " ", line)) { print line; joining = 0 } }' |
    sed 's/\$@/lcd.elf/; s/\$</lcd.c/'; }
check "one compile line in the README and the manual page" \
    test "$(compile_lines README.md <(zcat "$root/usr/share/man/man1/divevavavozo-cli.1.gz") | sort -u | wc -l)" = 1

(cd "$build" && cpack -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
package=$(echo "$work"/package/divevavavozo_*.deb)
contents=$(dpkg-deb -c "$package")
for file in "${files[@]}"; do
    check "the package holds $file" grep -q " \./$file\$" <<<"$contents"
done
check "the package depends on Qt Widgets" grep -q 'libqt6widgets6' <<<"$(dpkg-deb -f "$package" Depends)"
check "lintian finds no error in the package" logged lintian --fail-on error "$package"

if [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
    if dpkg-query -W -f='${Status}' divevavavozo 2>/dev/null | grep -q "install ok installed" ||
        [[ -e /usr/bin/divevavavozo || -e /usr/bin/divevavavozo-cli ]]; then
        echo "install-check: divevavavozo is installed already; the package is not installed over it"
    else
        trap 'apt-get remove -y -qq divevavavozo >/dev/null 2>&1 || true' EXIT
        if DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >"$work/apt.log" 2>&1; then
            check_programs /usr
        else
            cat "$work/apt.log"
            check "the package installs with apt-get" false
        fi
        check "the package is removed" apt-get remove -y -qq divevavavozo >/dev/null 2>&1
        trap - EXIT
    fi
fi

checks_done install

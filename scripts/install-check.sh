#!/usr/bin/env bash
# Checks what an installation gives a user, from the build folder given
# (default build/, with the window): cmake --install into a DESTDIR, where the
# installed command line must convert the sample, the desktop entry validate,
# the manual page render without warnings and name every option of --help,
# and the window carry its icon; then the Debian package, which must hold the
# same files and depend on Qt. As root with apt-get (CI), the package is also
# installed, run and removed, unless divevavavozo is installed in /usr
# already.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/checks.sh

build=${1:-build}
work=$PWD/$build/install-check
root=$work/root
rm -rf "$work"
mkdir -p "$work"
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

files=(usr/bin/divevavavozo usr/bin/divevavavozo-cli usr/share/man/man1/divevavavozo-cli.1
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
    check "$prefix/bin/divevavavozo shows its icon" xvfb-run -a scripts/window-icon-check.sh "$prefix/bin/divevavavozo"
}
check_programs "$root/usr"

# Succeed, printing nothing (on standard error, for the second).
no_output() { local out; out=$("$@" 2>&1) && [[ -z $out ]] || { printf '%s\n' "$out"; return 1; }; }
no_warnings() { local err; err=$("$@" 2>&1 >/dev/null) && [[ -z $err ]] || { printf '%s\n' "$err"; return 1; }; }
check "the desktop entry validates" no_output desktop-file-validate "$root/usr/share/applications/divevavavozo.desktop"
manual=$root/usr/share/man/man1/divevavavozo-cli.1
check "the manual page renders without warnings" no_warnings groff -man -ww -Tutf8 "$manual"
rendered=$(groff -man -Tascii -P-cbou "$manual")
for option in $("$root/usr/bin/divevavavozo-cli" --help | awk '/^ +-/ { gsub(",", " ", $1); print $1 }'); do
    check "the manual page names $option" grep -qE -- "(^|[ ,])$option([ ,]|$)" <<<"$rendered"
done

(cd "$build" && cpack -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
package=$(echo "$work"/package/divevavavozo_*.deb)
contents=$(dpkg-deb -c "$package")
for file in "${files[@]}"; do
    check "the package holds $file" grep -q " \./$file\$" <<<"$contents"
done
check "the package depends on Qt Widgets" grep -q 'libqt6widgets6' <<<"$(dpkg-deb -f "$package" Depends)"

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

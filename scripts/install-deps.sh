#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing.
# Usage: scripts/install-deps.sh [sample|test|bench|window]
set -euo pipefail

case "${1:-test}" in
  sample) packages=(cmake g++ make libcli11-dev nlohmann-json3-dev libdw-dev) ;;
  test) packages=(cmake g++ make libcli11-dev nlohmann-json3-dev libdw-dev googletest libgtest-dev qt6-base-dev librsvg2-bin clang
      libclang-rt-14-dev g++-mingw-w64-x86-64-posix wine64 locales dpkg-dev desktop-file-utils groff-base
      xvfb xauth x11-utils lintian gcc-mipsel-linux-gnu libc6-dev-mipsel-cross qemu-user fonts-wine openbox xdotool
      imagemagick) ;;
  bench) packages=(cmake g++ make libcli11-dev nlohmann-json3-dev libdw-dev libbenchmark-dev qt6-base-dev librsvg2-bin
      gcc-mipsel-linux-gnu time) ;;
  window) packages=(cmake g++ make libcli11-dev nlohmann-json3-dev libdw-dev qt6-base-dev librsvg2-bin xvfb xdotool imagemagick icewm) ;;
  *) echo "usage: $0 [sample|test|bench|window]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}" >&2
# Another install may be running (a desktop updater, a parallel build): wait for it.
lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >&2

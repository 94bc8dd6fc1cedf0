#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing.
# Usage: scripts/install-deps.sh [sample|test|bench|window]
set -euo pipefail

case "${1:-test}" in
  sample) packages=(cmake g++ make libcli11-dev) ;;
  test) packages=(cmake g++ make libcli11-dev googletest libgtest-dev qt6-base-dev clang libclang-rt-14-dev
      g++-mingw-w64-x86-64-posix wine64 fonts-wine xvfb openbox xdotool imagemagick) ;;
  bench) packages=(cmake g++ make libcli11-dev libbenchmark-dev qt6-base-dev xxd binutils time) ;;
  window) packages=(cmake g++ make libcli11-dev qt6-base-dev xvfb xdotool imagemagick) ;;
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
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2

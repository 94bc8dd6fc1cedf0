#!/usr/bin/env bash
# Builds a benchmark object of real C: the corpus of this folder, compiled once
# with the README's compile line, then repeated with its symbols renamed
# (crc32_0, crc32_1, ...) until its .text holds at least TEXT_KIB KiB, with
# the tables they share and main linked once.
#   bench/corpus/build.sh TEXT_KIB OUT.elf
# Copies are renamed in the object rather than compiled again, since GCC would
# fold identical functions of one file into one, and compiling thousands of
# files takes minutes.
set -euo pipefail
text_kib=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cc=mipsel-linux-gnu-gcc
compile=(-O2 -march=mips32r2 -mno-abicalls -fno-pic -G0 -fno-jump-tables -fno-toplevel-reorder)
link=(-nostdlib -static -Wl,-q -Wl,-Ttext=0x9D000000 -Wl,-e,main)
for part in corpus tables main; do
    "$cc" "${compile[@]}" -c -o "$work/$part.o" "$here/$part.c"
done

copy_bytes=$(mipsel-linux-gnu-size -A "$work/corpus.o" | awk '$1 == ".text" {print $2}')
copies=$(((text_kib * 1024 + copy_bytes - 1) / copy_bytes))
mipsel-linux-gnu-nm --defined-only "$work/corpus.o" | awk '$3 ~ /_0$/ {print $3}' >"$work/names"
export work
seq 1 $((copies - 1)) | xargs -P "$(nproc)" -n 64 sh -c '
    for copy; do
        sed "s/^\(.*\)_0\$/&\t\1_$copy/" "$work/names" >"$work/names.$copy"
        mipsel-linux-gnu-objcopy --redefine-syms="$work/names.$copy" "$work/corpus.o" "$work/copy$copy.o"
        rm "$work/names.$copy"
    done' sh
objects=("$work/main.o" "$work/corpus.o")
for ((copy = 1; copy < copies; ++copy)); do objects+=("$work/copy$copy.o"); done
objects+=("$work/tables.o")
# The linker is given its list of objects in a file; thousands overflow a command line.
printf '%s\n' "${objects[@]}" >"$work/objects"
"$cc" "${compile[@]}" "${link[@]}" -o "$out" "@$work/objects" -lgcc 2> >(grep -v 'linking abicalls files' >&2)

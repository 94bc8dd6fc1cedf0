#!/usr/bin/env bash
# Writes the .text words of a linked object as they are, no call rewritten,
# as one block in the Merge layout: the offset of main, then a 'name mark
# before each global function. The execution test feeds this to the loader
# to show that unconverted calls do not run where the block is loaded.
# Usage: rawblock.sh OBJECT NAME   (cross binutils prefix: $CROSS, default
# mipsel-linux-gnu-)
set -euo pipefail
object=$1
name=$2
cross=${CROSS:-mipsel-linux-gnu-}

bytes=$(mktemp)
trap 'rm -f "$bytes"' EXIT
"${cross}objcopy" -O binary -j .text "$object" "$bytes"
mapfile -t words < <(od -An -v -t x4 -w4 --endian=little "$bytes" | tr -d ' ' | tr a-f A-F)

text=$("${cross}objdump" -h "$object" | awk '$2 == ".text" { print $4 }')
[[ -n $text ]] || { echo "rawblock: $object has no .text" >&2; exit 1; }

# nm shows addresses sign-extended to 64 bits; the low 32 count.
declare -A marks
entry=0
while read -r address type symbol; do
    [[ $type == T && $symbol != _* ]] || continue
    index=$(( (0x${address: -8} - 0x$text) / 4 ))
    marks[$index]+="    '$symbol"$'\r\n'
    [[ $symbol == main ]] && entry=$index
done < <("${cross}nm" "$object")

printf 'CFunction %s\r\n    %08X\r\n' "$name" "$entry"
line=""
count=0
flush() { [[ $count -eq 0 ]] || printf '    %s\r\n' "$line"; line=""; count=0; }
for index in "${!words[@]}"; do
    if [[ -v marks[$index] ]]; then
        flush
        printf '%s' "${marks[$index]}"
    fi
    line+="${words[index]} "
    (( ++count < 8 )) || flush
done
flush
printf 'End CFunction\r\n'

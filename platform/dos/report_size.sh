#!/bin/sh
# Prints what a DOS program costs: its file size, and the paragraphs that it
# keeps while a child runs (the PSP and the resident core), which is what a
# driver goes without; then the whole program's block.
elf=$1
com=$2
bytes=$(wc -c < "$com")
symbol() {
    printf '%d' "0x$(nm "$elf" | awk -v name="$1" '$3 == name { print $1 }')"
}
core=$(symbol __core_paragraphs)
whole=$(symbol __resident_paragraphs)
printf '%s: %d bytes; resident %d paragraphs (%d bytes) while a child runs, %d paragraphs in all\n' \
    "$(basename "$com")" "$bytes" "$core" $((core * 16)) "$whole"

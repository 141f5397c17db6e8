#!/bin/sh
# Prints what BRINDEXT.COM costs: its file size, and the paragraphs that the
# start-up keeps when it gives the rest of memory back to DOS (PSP, image,
# .bss and stack), which is what a launched child program goes without.
elf=$1
com=$2
bytes=$(wc -c < "$com")
paragraphs=$(nm "$elf" | awk '$3 == "__resident_paragraphs" { print $1 }')
paragraphs=$((0x$paragraphs))
printf '%s: %d bytes; resident %d paragraphs (%d bytes)\n' \
    "$(basename "$com")" "$bytes" "$paragraphs" $((paragraphs * 16))

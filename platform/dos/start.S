# Entry of BRINDEXT.COM. DOS loads the image at offset 100h of the PSP's
# segment with CS = DS = ES = SS and hands it a block of memory. Before any
# C++ runs: check that the block holds the program (DOS loads a .COM into
# any block that holds its file, which is smaller than .bss and the stack
# need), clear .bss (DOS does not) and move the stack to the program's own
# 4 KiB after .bss, with ESP's high half 0 because gcc's 16-bit code
# addresses the stack through ESP.
    .code16gcc
    .set psp_block_end, 2           # PSP word: the segment past the block
    .set exit_no_memory, 3          # as app_start's refused shrink

    .section .text.start,"ax",@progbits
    .globl _start
_start:
    cld
    # Nothing may be written past the block: a block too small ends the
    # program at once, showing nothing.
    movw psp_block_end, %ax
    movw %cs, %dx
    subw %dx, %ax
    cmpw $__resident_paragraphs, %ax
    jb .Lno_memory
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorl %eax, %eax
    rep stosb
    movl $__stack_top, %esp
    calll app_start
    # app_start ends the program through DOS; never fall through.
    movw $0x4C00, %ax
    int $0x21
.Lno_memory:
    movw $(0x4C00 | exit_no_memory), %ax
    int $0x21

    .section .note.GNU-stack,"",@progbits

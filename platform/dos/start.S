# Entry of BRINDEXT.COM. DOS loads the image at offset 100h of the PSP's
# segment with CS = DS = ES = SS and hands it a block of memory. Before any
# C++ runs: check that the block holds the whole program as it will lie once
# moved (DOS loads a .COM into any block that holds its file, which is
# smaller than the stacks, the moved code and data and .bss need), clear
# .bss (DOS does not), move the code and data up past the two stacks and
# the stack to the program's own 4 KiB (see brindext.ld), with ESP's high
# half 0 because gcc's 16-bit code addresses the stack through ESP.
#
# The start-up lies with the code it moves, not in the resident core: at
# 100h is only a jump to where DOS loaded it. It runs there up to the move
# (the move writes only above it), then goes on in its moved copy.
    .code16gcc
    .set psp_block_end, 2           # PSP word: the segment past the block
    .set exit_no_memory, 3          # as app_start's refused shrink

    .section .text.entry,"ax",@progbits
    .globl _start
_start:
    jmp __start_load

    .section .text.start,"ax",@progbits
start_up:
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
    # In the file the code and data follow the core's own; move them up to
    # where they are linked (from the end, as the two places overlap).
    movl $__image_load_last, %esi
    movl $__image_last, %edi
    movl $__image_bytes, %ecx
    std
    rep movsb
    cld
    movw $.Lmoved, %ax
    jmp *%ax
.Lmoved:
    # Clear what the move left behind: the core's .bss and both stacks.
    movl $__core_bss_start, %edi
    movl $__vacated_bytes, %ecx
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
.Lstart_up_end:
    .set start_up_bytes, .Lstart_up_end - start_up
    .globl start_up_bytes

    .section .note.GNU-stack,"",@progbits

# Entry of BRINDEXT.COM. DOS loads the image at offset 100h of the PSP's
# segment with CS = DS = ES = SS and hands it all free memory. Before any
# C++ runs: clear .bss (DOS does not) and move the stack to the program's
# own 4 KiB after .bss, with ESP's high half 0 because gcc's 16-bit code
# addresses the stack through ESP.
    .code16gcc
    .section .text.start,"ax",@progbits
    .globl _start
_start:
    cld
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

    .section .note.GNU-stack,"",@progbits

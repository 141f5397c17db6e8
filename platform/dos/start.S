# Entry of BRINDEXT.COM. DOS loads the image at offset 100h of the PSP's
# segment with CS = DS = ES = SS and hands it a block of memory. Before any
# C++ runs: check for a 386 (an older processor gets a line and exit code
# 4), check that the block holds the whole program as it will lie once
# moved (DOS loads a .COM into any block that holds its file, which is
# smaller than the stacks, the moved code and data and .bss need), clear
# .bss (DOS does not), move the code and data up past the two stacks and
# the stack to the program's own 4 KiB (see brindext.ld), with ESP's high
# half 0 because gcc's 16-bit code addresses the stack through ESP.
#
# The start-up lies with the code it moves, not in the resident core: at
# 100h is only a jump to where DOS loaded it. It runs there up to the move
# (the move writes only above it), then goes on in its moved copy. Up to
# the move, what it addresses of itself it addresses where it was loaded.
    .set psp_block_end, 2           # PSP word: the segment past the block
    .set exit_no_memory, 3          # as app_start's refused shrink
    .set exit_old_processor, 4      # process::ExitCode::old_processor

    .code16
    .section .text.entry,"ax",@progbits
    .globl _start
_start:
    jmp __start_load

    .section .text.start,"ax",@progbits
start_up:
    # gcc's code is full of 32-bit operands, which an 8086 or a 286 would
    # run as something else. So first, in plain 8086 code: FLAGS bits 12-15
    # always read as set on an 8086/186 and can never be set in real mode
    # on a 286; only a 386 or later lets bits 12-14 change.
    pushfw
    popw %ax
    movw %ax, %cx                   # the flags as DOS left them
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    testw $0x8000, %ax              # bit 15 stuck: 8086/186
    jnz .Lold_processor
    orw $0x7000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %cx
    popfw
    testw $0x7000, %ax              # bits 12-14 stuck clear: 286
    jnz .Lprocessor_ok
.Lold_processor:
    movw $__old_processor_text_loaded, %dx
    movb $0x09, %ah
    int $0x21
    movw $(0x4C00 | exit_old_processor), %ax
    int $0x21
    .globl old_processor_text
old_processor_text:
    .ascii "BRINDEXT needs a 386 or later processor.\r\n$"

.Lprocessor_ok:
    .code16gcc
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

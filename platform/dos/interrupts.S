# The ways the program leaves its own code: a software interrupt with a
# full register set, a DOS call with the few registers most calls take, DOS
# load-and-execute, a far call into another program, and a call on another
# stack. All are called from C++ with the stack convention of gcc's -m16
# code (32-bit return address, arguments on the stack; dos_call takes its
# first three in registers). What runs while a driver runs lies in the
# resident core (.core.text, see brindext.ld).
    .code16gcc

# Registers layout, as in registers.h.
    .set R_AX, 0
    .set R_BX, 2
    .set R_CX, 4
    .set R_DX, 6
    .set R_SI, 8
    .set R_DI, 10
    .set R_DS, 12
    .set R_ES, 14
    .set R_FLAGS, 16

# void name(Registers* r): loads every register from *r, raises the
# interrupt and stores back what it left, flags included. DS and ES are
# ours again on return; BP is kept even where a BIOS would not keep it.
.macro INTERRUPT_CALL name, vector
    .section .text.\name,"ax",@progbits
    .globl \name
    .type \name, @function
\name:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movl 24(%esp), %ebp
    movw R_ES(%ebp), %es
    movw R_BX(%ebp), %bx
    movw R_CX(%ebp), %cx
    movw R_DX(%ebp), %dx
    movw R_SI(%ebp), %si
    movw R_DI(%ebp), %di
    movw R_AX(%ebp), %ax
    movw R_DS(%ebp), %ds
    pushl %ebp
    int $\vector
    popl %ebp
    movw %ax, R_AX(%ebp)
    movw %bx, R_BX(%ebp)
    movw %cx, R_CX(%ebp)
    movw %dx, R_DX(%ebp)
    movw %si, R_SI(%ebp)
    movw %di, R_DI(%ebp)
    movw %ds, R_DS(%ebp)
    movw %es, R_ES(%ebp)
    pushfw
    popw R_FLAGS(%ebp)
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
.endm

    INTERRUPT_CALL dos_interrupt, 0x21
    INTERRUPT_CALL video_interrupt, 0x10
    INTERRUPT_CALL keyboard_interrupt, 0x16

# uint32_t dos_call(uint16_t ax, uint16_t dx, uint16_t cx, uint16_t bx,
# uint16_t segment), regparm(3): AX, DX and CX come in EAX, EDX and ECX, BX
# and the segment for both DS and ES on the stack. Result: on success AX in
# the low word and 0 in the high word; when DOS set the carry, BX as DOS
# left it in the low word and AX, the error, in the high word.
    .section .core.text.dos_call,"ax",@progbits
    .globl dos_call
    .type dos_call, @function
dos_call:
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp
    pushw %ds
    pushw %es
    movw 24(%esp), %bx
    movw 28(%esp), %es
    movw 28(%esp), %ds
    int $0x21
    popw %es
    popw %ds
    jnc 1f
    shll $16, %eax
    movw %bx, %ax
    jmp 2f
1:  movzwl %ax, %eax
2:  popl %ebp
    popl %edi
    popl %esi
    popl %ebx
    retl

# uint32_t exec_program(const char* program, const void* parameter_block)
# DOS 4B00h. DOS may return with every register changed, SS:SP included, so
# the stack is saved where the code segment reaches it (CS is ours in a .COM);
# AX and the carry, DOS's result, survive the stack's reload. Only what gcc's
# callers keep across a call is saved. Result: AX in the low word on
# success, in the high word when DOS set the carry (as dos_call's).
    .section .core.text.exec_program,"ax",@progbits
    .globl exec_program
    .type exec_program, @function
exec_program:
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp
    pushw %ds
    pushw %es
    movl 24(%esp), %edx
    movl 28(%esp), %ebx
    movw %ss, %cs:exec_saved_ss
    movl %esp, %cs:exec_saved_esp
    movw $0x4B00, %ax
    sti
    int $0x21
    .globl exec_returned
exec_returned:
    cli
    movw %cs:exec_saved_ss, %ss
    movl %cs:exec_saved_esp, %esp
    sti
    popw %es
    popw %ds
    movzwl %ax, %eax
    jnc 1f
    shll $16, %eax
1:  popl %ebp
    popl %edi
    popl %esi
    popl %ebx
    retl

exec_saved_ss:  .word 0
exec_saved_esp: .long 0

# The INT 24h filter. DOS enters it with the return address and flags of
# the interrupt, the nine registers it saved (AX BX CX DX SI DI BP DS ES),
# then the return address and flags of the DOS call that failed: that
# call's CS is 28 bytes above BP once BP is pushed. No register, flag or
# stack word changes on the way to the handler chosen.
    .section .core.text.critical_error_filter,"ax",@progbits
    .globl critical_error_filter_entry
    .globl critical_own_call
    .globl critical_child_call
critical_error_filter_entry:
    pushw %bp
    movw %sp, %bp
    pushw %ax
    pushfw
    movw %cs, %ax
    cmpw %ax, 28(%bp)
    je 1f
    popfw
    popw %ax
    popw %bp
    ljmpw *%cs:critical_child_call
1:
    popfw
    popw %ax
    popw %bp
    ljmpw *%cs:critical_own_call
critical_own_call:   .word 0, 0
critical_child_call: .word 0, 0

# The program's own INT 24h handler while its screens are up. It fails the
# DOS call (AL = 3) and leaves DOS's extended code for the error, 13h + the
# driver's code in DI (a code past 0Fh counts as 0Ch, general failure), in
# critical_error_code for the call's result. A call that may not fail
# (AH bit 3 clear) goes on to the handler the program was started with,
# which PSP offset 12h holds: CS is the PSP's segment in a .COM. DOS's
# registers and DS are not ours; only AX and the flags change. The IRET
# is also the program's INT 23h handler: Ctrl-Break and Ctrl-C go on.
    .section .text.own_critical_error,"ax",@progbits
    .globl own_critical_error_entry
    .globl own_break_entry
own_critical_error_entry:
    testb $0x08, %ah
    jz 2f
    movw %di, %ax
    cmpb $0x0C, %al
    jbe 1f
    movb $0x0C, %al
1:  addb $0x13, %al
    movb %al, %cs:critical_error_code
    movb $3, %al
own_break_entry:
    iretw
2:  ljmpw *%cs:0x12

# void install_own_handlers_call(), bool remove_own_handlers_call(): the
# program's two handlers in vectors 24h and 23h with DOS's Ctrl-C checking
# off (33h), and back as they were: the vectors as the PSP keeps them from
# the program's start (offsets 12h and 0Eh), the checking as install found
# it. Installing twice changes nothing; removing says whether they were
# installed.
    .section .text.own_handlers,"ax",@progbits
    .globl install_own_handlers_call
    .globl remove_own_handlers_call
install_own_handlers_call:
    cmpb $0, own_installed
    jne 1f
    movb $1, own_installed
    pushal
    movw $0x3300, %ax
    int $0x21
    movb %dl, own_break_before
    movw $0x3301, %ax
    movb $0, %dl
    int $0x21
    movw $0x2524, %ax
    movw $own_critical_error_entry, %dx
    int $0x21
    movw $0x2523, %ax
    movw $own_break_entry, %dx
    int $0x21
    popal
1:  retl

remove_own_handlers_call:
    movzbl own_installed, %eax
    testb %al, %al
    jz 1f
    movb $0, own_installed
    pushal
    movw $0x3301, %ax
    movb own_break_before, %dl
    int $0x21
    pushw %ds
    movw $0x2524, %ax
    ldsw 0x12, %dx
    int $0x21
    popw %ds
    pushw %ds
    movw $0x2523, %ax
    ldsw 0x0E, %dx
    int $0x21
    popw %ds
    popal
1:  retl

    .section .bss.own_critical_error,"aw",@nobits
    .globl critical_error_code
critical_error_code: .byte 0
own_installed:       .byte 0
own_break_before:    .byte 0

# uint32_t call_far_entry(uint32_t entry): a far call to offset:segment,
# keeping BX, CX, DX, SI, DI, BP, DS and ES. Result: AX in the low word,
# 1 in the high word when the entry returned with the zero flag set.
    .section .text.call_far_entry,"ax",@progbits
    .globl call_far_entry
    .type call_far_entry, @function
call_far_entry:
    pushl %ebp
    pushl %ebx
    pushl %ecx
    pushl %edx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    lcallw *32(%esp)
    setz %bl
    popw %es
    popw %ds
    movzwl %ax, %eax
    movzbl %bl, %ebx
    shll $16, %ebx
    orl %ebx, %eax
    popl %edi
    popl %esi
    popl %edx
    popl %ecx
    popl %ebx
    popl %ebp
    retl

# uint32_t call_on_stack(uint16_t (*routine)(), uint32_t stack_top): calls
# the routine with ESP at stack_top, in the same segment, and returns what it
# left in EAX. Meanwhile main_stack_pointer holds the SP it left, below
# which the old stack is free. Not in the core: the routine comes back here
# only once the program above the core is whole again.
    .section .text.call_on_stack,"ax",@progbits
    .globl call_on_stack
    .type call_on_stack, @function
call_on_stack:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %eax
    movl 24(%esp), %ecx
    movw %sp, main_stack_pointer
    movl %ecx, %esp
    calll *%eax
    movzwl main_stack_pointer, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

# uint16_t move_environment_call(uint16_t segment), platform.h's
# move_environment: the end of what the block holds is a NUL that another
# follows, then the count word and, when the count is not 0, a name up to
# its NUL, all within DOS's largest environment (32 KiB). The copy goes to
# __environment_room, the PSP (DS) names it at 2Ch, and DOS frees the
# block (49h); the block is not read again. Only 16-bit registers change:
# the high halves of ESI and EDI stay as gcc's callers keep them.
    .section .text.move_environment,"ax",@progbits
    .globl move_environment_call
    .type move_environment_call, @function
move_environment_call:
    pushw %si
    pushw %di
    pushw %es
    movw 10(%esp), %es
    xorw %di, %di
    movw $0x8000, %cx
    xorw %ax, %ax
    cld
1:  repne scasb
    jne .Lkeep_environment
    scasb
    jne 1b
    movw %es:(%di), %dx
    scasw
    testw %dx, %dx
    jz 2f
    repne scasb
    jne .Lkeep_environment
2:  leaw 15(%di), %cx
    shrw $4, %cx
    cmpw $__environment_room_paragraphs, %cx
    ja .Lkeep_environment
    movw %cx, environment_copy_paragraphs
    shlw $4, %cx
    pushw %ds
    pushw %es
    popw %ds
    popw %es
    xorw %si, %si
    movw $__environment_room, %di
    rep movsb
    pushw %ds
    pushw %es
    popw %ds
    popw %es
    movb $0x49, %ah
    int $0x21
    movw %ds, %ax
    addw $__environment_room_segment, %ax
    movw %ax, 0x2C
    jmp 3f
.Lkeep_environment:
    movw 10(%esp), %ax
3:  popw %es
    popw %di
    popw %si
    retl

    .section .bss.core,"aw",@nobits
    .globl main_stack_pointer
    .globl environment_copy_paragraphs
    .balign 2
main_stack_pointer: .word 0
environment_copy_paragraphs: .word 0

    .section .note.GNU-stack,"",@progbits

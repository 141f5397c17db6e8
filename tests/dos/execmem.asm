; EXECMEM.COM: a resident program that takes memory from DOS while a
; program is being loaded. Every DOS call AX = 4B00h (load and execute)
; first allocates eight blocks of one paragraph (48h: DOS's first fit, the
; lowest free blocks) and fills each with "X", then goes on to DOS. A
; parent that had given back its environment's block, and still let DOS
; copy the child's from it, would hand the child those bytes. Exit code 0:
; resident.

%include "tsr.inc"

        cpu     386
        org     100h

start:  jmp     install

old_int21       dd      0

int21:
        cmp     ax, 4B00h
        jne     .chain
        pusha
        push    es
        mov     si, 8
.take:  mov     ah, 48h
        mov     bx, 1
        int     21h
        jc      .done
        mov     es, ax
        xor     di, di
        mov     cx, 16
        mov     al, 'X'
        cld
        rep     stosb
        dec     si
        jnz     .take
.done:  pop     es
        popa
.chain: jmp     far [cs:old_int21]

resident_end:

install:
        hook_int21
        stay_resident

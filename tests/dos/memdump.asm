; MEMDUMP.COM: a resident probe of another program's memory, for measuring
; stack depths in DOSBox.
;
;   MEMDUMP.COM SSSS EEEE         four hex digits each, upper case
;
; From then on every DOS call AX = 4B00h (load and execute) and AH = 4Ch
; (terminate) appends a record to C:\MEMDUMP.OUT before it goes on to DOS:
; the AH of the call, then the bytes from offset SSSS up to EEEE of the
; caller's DS. The probe works on a stack of its own, so the caller's stack
; holds only the interrupt's frame. Before every DOS call it runs the timer
; interrupt's handlers (vector 08h) on the caller's stack, as if the timer
; had struck there and then: a stack's deepest use at a DOS call is then
; measured with an interrupt in it. Exit codes of the install: 0 resident,
; 1 usage.

%include "tsr.inc"

        cpu     386
        org     100h

start:  jmp     install

old_int21       dd      0
old_int08       dd      0
range_start     dw      0
range_end       dw      0
caller_ss       dw      0
caller_sp       dw      0
function        db      0
out_name        db      "C:\MEMDUMP.OUT", 0

int21:
        pushf
        cli
        call    far [cs:old_int08]
        cmp     ax, 4B00h
        je      .dump
        cmp     ah, 4Ch
        jne     .chain
.dump:  mov     [cs:caller_ss], ss
        mov     [cs:caller_sp], sp
        push    cs
        pop     ss
        mov     sp, stack_top
        pusha
        push    ds
        push    es
        mov     [cs:function], ah
        mov     bp, ds
        push    cs
        pop     ds
        mov     dx, out_name
        open_to_append
        jc      .done
        mov     ah, 40h
        mov     cx, 1
        mov     dx, function
        int     21h
        mov     cx, [range_end]
        mov     dx, [range_start]
        sub     cx, dx
        mov     ds, bp
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
.done:  pop     es
        pop     ds
        popa
        mov     ss, [cs:caller_ss]
        mov     sp, [cs:caller_sp]
.chain: jmp     far [cs:old_int21]

        times   256 db 0
stack_top:

resident_end:

; ---- Install -------------------------------------------------------------

; The hex word of four digits at SI to AX; CF on a bad digit.
hex_word:
        xor     ax, ax
        mov     cx, 4
.digit: mov     dl, [si]
        sub     dl, '0'
        cmp     dl, 9
        jbe     .add
        sub     dl, 'A' - '0' - 10
        cmp     dl, 10
        jb      .bad
        cmp     dl, 15
        ja      .bad
.add:   shl     ax, 4
        or      al, dl
        inc     si
        loop    .digit
        clc
        ret
.bad:   stc
        ret

install:
        cmp     byte [80h], 10
        jb      usage
        mov     si, 82h
        call    hex_word
        jc      usage
        mov     [range_start], ax
        inc     si
        call    hex_word
        jc      usage
        mov     [range_end], ax
        mov     ax, 3508h
        int     21h
        mov     [old_int08], bx
        mov     [old_int08 + 2], es
        hook_int21
        stay_resident
usage:  mov     ax, 4C01h
        int     21h

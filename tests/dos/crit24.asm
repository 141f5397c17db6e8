; CRIT24.COM: raises INT 24h twice with the stack DOS builds for a critical
; error of a failing INT 21h call, and checks what reached the handler
; CRITREC.COM records. Run as BRINDEXT's child, the INT 24h goes through
; BRINDEXT's filter: a frame with our CS must reach the handler BRINDEXT was
; started with, one with BRINDEXT's CS the vector in force before we ran.
;
;   CRIT24.COM                  no arguments; writes CRIT24.OUT, exits 0
;
; The two cases, in this order:
;   1  the frame's CS is ours
;   2  the frame's CS is the segment of vector 24h as we find it: BRINDEXT's
; For each, CRIT24.OUT holds 7 bytes: CRITREC's two call counts after the
; case (word "started", word "later"), AL on return, and a word of what
; differed:
;   bit 0      no CRITREC state behind vector 60h (nothing else was run)
;   bit 1      AH on return          bits 2-9   BX CX DX SI DI BP DS ES
;   bit 10     SP on return          bit 11     FLAGS on return
;   bit 12     the frame on our stack
;   bit 13     the registers the handler was entered with
;   bit 14     the handler's SS:SP, the IRET frame it found (our return
;              point, CS, FLAGS) or the frame above that
;   bit 15     FLAGS the handler was entered with: those of the INT 24h
;              with IF and TF cleared

        cpu     386
        org     100h

REPORT_VECTOR   equ     60h
STATE_BYTES     equ     68
FRAME_WORDS     equ     12
; OF IF SF AF CF: a compare on the way to the handler changes some of them
; whichever way it comes out.
FLAGS_AT_INT    equ     0A93h

start:  cld
        mov     [f_ds], ds
        mov     [f_es], es
        mov     [r_bp], cs
        xor     ax, ax
        mov     es, ax
        les     bx, [es:REPORT_VECTOR * 4]
        mov     [recorder], bx
        mov     [recorder + 2], es
        mov     di, bx
        mov     si, signature
        mov     cx, 8
        repe    cmpsb
        push    cs
        pop     es
        jne     .none

        mov     [f_cs], cs
        call    run_case
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:24h * 4 + 2]
        push    cs
        pop     es
        mov     [f_cs], ax
        call    run_case
        jmp     write

.none:  mov     di, verdict
        mov     cx, 2
.entry: xor     ax, ax
        stosw
        stosw
        stosb
        inc     ax
        stosw
        loop    .entry
        mov     [out_at], di

write:  mov     ah, 3Ch
        xor     cx, cx
        mov     dx, out_name
        int     21h
failed_call:                            ; where the frame says DOS was called
        jc      .exit
        mov     bx, ax
        mov     ah, 40h
        mov     cx, [out_at]
        sub     cx, verdict
        mov     dx, verdict
        int     21h
        mov     ah, 3Eh
        int     21h
.exit:  mov     ax, 4C00h
        int     21h

; One INT 24h with frame_words on the stack and r_regs in the registers;
; appends its 7 bytes to the verdict.
run_case:
        mov     word [mask], 0
        mov     bx, (FRAME_WORDS - 1) * 2
.push:  push    word [frame_words + bx]
        sub     bx, 2
        jnc     .push
        mov     [frame_sp], sp
        mov     bx, [r_bx]
        mov     cx, [r_cx]
        mov     dx, [r_dx]
        mov     si, [r_si]
        mov     di, [r_di]
        mov     bp, [r_bp]
        mov     ax, [r_ax]
        mov     es, [r_es]
        mov     ds, [r_ds]
        push    word FLAGS_AT_INT
        popf
        pushf
        pop     word [cs:int_flags]
        int     24h
returned:
        mov     [cs:a_ax], ax
        mov     [cs:a_bx], bx
        mov     [cs:a_cx], cx
        mov     [cs:a_dx], dx
        mov     [cs:a_si], si
        mov     [cs:a_di], di
        mov     [cs:a_bp], bp
        mov     [cs:a_ds], ds
        mov     [cs:a_es], es
        pushf
        pop     word [cs:a_flags]
        mov     [cs:a_sp], sp
        push    cs
        pop     ds
        push    cs
        pop     es
        cld

        mov     al, [a_ax + 1]
        cmp     al, [r_ax + 1]
        je      .ah
        or      word [mask], 1 << 1
.ah:    mov     si, 2
        mov     dx, 1 << 2
.regs:  mov     ax, [a_regs + si]
        cmp     ax, [r_regs + si]
        je      .same
        or      [mask], dx
.same:  shl     dx, 1
        add     si, 2
        cmp     si, 18
        jb      .regs
        mov     ax, [a_sp]
        cmp     ax, [frame_sp]
        je      .sp
        or      word [mask], 1 << 10
.sp:    mov     ax, [a_flags]
        cmp     ax, [int_flags]
        je      .flags
        or      word [mask], 1 << 11
.flags: mov     si, frame_words
        mov     di, [frame_sp]          ; SS is ES in a .COM
        mov     cx, FRAME_WORDS
        repe    cmpsw
        je      .frame
        or      word [mask], 1 << 12

.frame: push    ds
        lds     si, [recorder]
        mov     di, state
        mov     cx, STATE_BYTES
        rep     movsb
        pop     ds
        mov     si, r_regs
        mov     di, s_regs
        mov     cx, 9
        repe    cmpsw
        je      .entered
        or      word [mask], 1 << 13
.entered:
        mov     ax, cs
        cmp     [s_ss], ax
        jne     .view
        mov     ax, [frame_sp]
        sub     ax, 6
        cmp     [s_sp], ax
        jne     .view
        cmp     word [s_stack], returned
        jne     .view
        mov     ax, cs
        cmp     [s_stack + 2], ax
        jne     .view
        mov     ax, [int_flags]
        cmp     [s_stack + 4], ax
        jne     .view
        mov     si, frame_words
        mov     di, s_stack + 6
        mov     cx, FRAME_WORDS
        repe    cmpsw
        je      .viewed
.view:  or      word [mask], 1 << 14
.viewed:
        mov     ax, [int_flags]
        and     ax, ~0300h
        cmp     [s_flags], ax
        je      .live
        or      word [mask], 1 << 15

.live:  add     sp, FRAME_WORDS * 2
        mov     di, [out_at]
        mov     ax, [s_started]
        stosw
        mov     ax, [s_later]
        stosw
        mov     al, [a_ax]
        stosb
        mov     ax, [mask]
        stosw
        mov     [out_at], di
        ret

signature       db      "CRITREC", 0
out_name        db      "CRIT24.OUT", 0
out_at          dw      verdict

; The stack of a write that failed on drive C:, lowest word first, as DOS
; leaves it above the INT 24h: the registers of the call, then its return.
frame_words:
f_ax            dw      4000h
f_bx            dw      0005h
f_cx            dw      0200h
f_dx            dw      0300h
f_si            dw      1357h
f_di            dw      2468h
f_bp            dw      0FFEEh
f_ds            dw      0
f_es            dw      0
f_ip            dw      failed_call
f_cs            dw      0
f_flags         dw      0246h

; The registers as DOS passes them: AH 39h (disk write, DOS area; fail,
; retry and ignore allowed), AL the drive (C:), DI the error (not ready),
; BP:SI the device header; the rest only need to be told apart.
r_regs:
r_ax            dw      3902h
r_bx            dw      0B1B2h
r_cx            dw      0C1C2h
r_dx            dw      0D1D2h
r_si            dw      device_header
r_di            dw      0002h
r_bp            dw      0
r_ds            dw      5D5Dh
r_es            dw      5E5Eh

device_header   dd      -1
                dw      0
                dw      0, 0
                db      1, 0, 0, 0, 0, 0, 0, 0

section .bss
recorder        resd    1
mask            resw    1
frame_sp        resw    1
int_flags       resw    1
a_flags         resw    1
a_sp            resw    1
a_regs:
a_ax            resw    1
a_bx            resw    1
a_cx            resw    1
a_dx            resw    1
a_si            resw    1
a_di            resw    1
a_bp            resw    1
a_ds            resw    1
a_es            resw    1
; CRITREC's state block, copied after each case
state:
                resb    8
s_started       resw    1
s_later         resw    1
s_swapped       resw    1
s_flags         resw    1
s_ss            resw    1
s_sp            resw    1
s_regs          resw    9
s_stack         resw    15
verdict         resb    14

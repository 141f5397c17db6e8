; BADLOAD.COM: a resident stand-in for a DOS whose next load fails, for the
; DOSBox scenarios of a failed driver start.
;
;   BADLOAD.COM [DAMAGE] [GRAB]
;
; The second DOS call AX = 4B00h (load and execute) after the install
; fails with error 8 (insufficient memory), as a load that ran out of
; memory would: the first is the shell starting the next program, the
; second that program's own. Other calls go on to DOS. Before it fails:
;   DAMAGE  fills the free block right above the caller's block (the memory
;           a parent gave back for its child) with CCh, as a load that had
;           begun to read the program into it would leave it
;   GRAB    takes one paragraph there, so that the caller's block cannot
;           grow back: the whole largest block (48h), then shrunk to one
;           paragraph (4Ah); it belongs to the caller's PSP
; Exit codes of the install: 0 resident.

%include "tsr.inc"

        cpu     386
        org     100h

start:  jmp     install

old_int21       dd      0
loads_to_pass   db      1
armed           db      1
do_damage       db      0
do_grab         db      0

int21:
        cmp     ax, 4B00h
        jne     .chain
        cmp     byte [cs:armed], 0
        je      .chain
        cmp     byte [cs:loads_to_pass], 0
        je      .fire
        dec     byte [cs:loads_to_pass]
        jmp     .chain
.fire:  mov     byte [cs:armed], 0
        pusha
        push    ds
        push    es
        cmp     byte [cs:do_damage], 0
        je      .grab
        mov     ah, 62h                 ; the caller's PSP: its block's arena header before it
        pushf
        call    far [cs:old_int21]
        dec     bx
        mov     es, bx
        inc     bx
        add     bx, [es:3]              ; the next header: the free block
        mov     es, bx
        mov     cx, [es:3]              ; its paragraphs
        inc     bx
        cld
.fill:  jcxz    .grab
        mov     es, bx
        xor     di, di
        push    cx
        mov     cx, 16
        mov     al, 0CCh
        rep     stosb
        pop     cx
        inc     bx
        dec     cx
        jmp     .fill
.grab:  cmp     byte [cs:do_grab], 0
        je      .fail
        mov     ah, 48h
        mov     bx, 0FFFFh
        pushf
        call    far [cs:old_int21]      ; fails: BX is the largest block
        mov     ah, 48h
        pushf
        call    far [cs:old_int21]
        jc      .fail
        mov     es, ax
        mov     ah, 4Ah
        mov     bx, 1
        pushf
        call    far [cs:old_int21]
.fail:  pop     es
        pop     ds
        popa
        mov     ax, 8
        push    bp
        mov     bp, sp
        or      byte [bp + 6], 1        ; carry in the caller's FLAGS
        pop     bp
        iret
.chain: jmp     far [cs:old_int21]

resident_end:

; ---- Install -------------------------------------------------------------

install:
        mov     si, 81h
.scan:  lodsb
        cmp     al, 0Dh
        je      .hook
        cmp     al, 'D'
        jne     .g
        mov     byte [do_damage], 1
.g:     cmp     al, 'G'
        jne     .scan
        mov     byte [do_grab], 1
        jmp     .scan
.hook:  hook_int21
        stay_resident

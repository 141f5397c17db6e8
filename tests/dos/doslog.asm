; DOSLOG.COM: a resident log of the DOS calls made after it, for the
; scenarios of the save's order on the real DOS.
;
;   DOSLOG.COM        install: every INT 21h from now on is logged
;   DOSLOG.COM /O     install, and answer 68h (commit) as a DOS before 3.3
;                     does: carry set, AX = 1 (invalid function), nothing done
;   DOSLOG.COM /P     write the installed copy's log to PROBE.OUT
;
; Each entry is three bytes: AH, BL at entry (the handle of 3Eh, 40h and
; 68h), and AL as DOS returned it from 5Bh (its handle), else 0. PROBE.OUT
; holds the number of entries (a word), then the entries. Vector 61h points
; at the resident copy's signature; it is never raised.
; Exit code of /P: 0, or 2 when no copy is installed.

%include "tsr.inc"

        cpu     386
        org     100h

REPORT_VECTOR   equ     61h
LOG_ENTRIES     equ     600
NO_ENTRY        equ     0FFFFh

start:  jmp     install

; ---- Resident part -------------------------------------------------------

signature       db      "DOSLOG"
SIGNATURE_SIZE  equ     $ - signature
count           dw      0
old_dos         db      0
old_int21       dd      0
log             times LOG_ENTRIES * 3 db 0

int21:
        push    si
        mov     si, [cs:count]
        cmp     si, LOG_ENTRIES
        jb      .room
        mov     si, NO_ENTRY
        jmp     short .logged
.room:  inc     word [cs:count]
        imul    si, si, 3
        mov     [cs:log + si], ah
        mov     [cs:log + si + 1], bl
        mov     byte [cs:log + si + 2], 0
.logged:
        cmp     ah, 68h
        jne     .not_commit
        cmp     byte [cs:old_dos], 0
        je      .chain
        pop     si
        mov     ax, 1
        stc
        retf    2
.not_commit:
        cmp     ah, 5Bh
        je      .create
.chain: pop     si
        jmp     far [cs:old_int21]
; The one call that returns here: its handle goes into the log.
.create:
        pushf
        call    far [cs:old_int21]
        pushf
        cmp     si, NO_ENTRY
        je      .created
        mov     [cs:log + si + 2], al
.created:
        popf
        pop     si
        retf    2

resident_end:

; ---- Install, or the log written out ----------------------------------------

install:
        mov     si, 81h
.blank: lodsb
        cmp     al, ' '
        je      .blank
        cmp     al, '/'
        jne     .hook
        lodsb
        and     al, 0DFh
        cmp     al, 'P'
        je      print
        cmp     al, 'O'
        jne     .hook
        mov     byte [old_dos], 1
.hook:  hook_int21
        mov     ax, 2500h + REPORT_VECTOR
        mov     dx, signature
        int     21h
        stay_resident

print:
        mov     ax, 3500h + REPORT_VECTOR
        int     21h
        cmp     bx, signature
        jne     .none
        mov     si, signature
        mov     di, signature
        mov     cx, SIGNATURE_SIZE
        cld
        repe    cmpsb
        jne     .none
        mov     cx, [es:count]
        mov     di, buffer
        mov     [di], cx
        add     di, 2
        imul    cx, cx, 3
        push    ds
        push    es
        pop     ds
        push    cs
        pop     es
        mov     si, log
        rep     movsb
        pop     ds
        jmp     write_out
.none:  mov     ax, 4C02h
        int     21h

write_out:
%include "probe_out.inc"

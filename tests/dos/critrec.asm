; CRITREC.COM: a resident critical-error handler that records how it was
; entered, for the DOSBox scenarios of the INT 24h filter. Installed before
; BRINDEXT.COM, it is the handler DOS stores in BRINDEXT's PSP at 12h.
;
;   CRITREC.COM                 no arguments; install one copy per session
;
; It has two entries that record alike and count apart:
;   started  put in vector 24h at install (and at PSP:12h, so that DOS,
;            which restores 22h-24h from the PSP when a program ends, TSRs
;            included, keeps it there);
;   later    put in vector 24h by the first INT 21h AX=3524h after the
;            install, before DOS answers it: as if a resident program had
;            taken vector 24h while BRINDEXT ran. So BRINDEXT sees "later"
;            as the vector in force, while its PSP keeps "started", and the
;            filter's two targets can be told apart.
; Both answer AL = 3 (fail), keep every other register and return with IRET.
;
; Vector 60h points at the state block (it is never raised):
;   +0   "CRITREC", 0
;   +8   calls through "started"       +10  calls through "later"
;   +12  1 once "later" was put in
;   of the last call:
;   +14  FLAGS as the handler was entered
;   +16  SS, +18 SP at entry (pointing at the IRET frame)
;   +20  AX BX CX DX SI DI BP DS ES at entry
;   +38  15 words from SS:SP: IP, CS, FLAGS of the INT 24h, then the twelve
;        words above them (for DOS's frame: AX ... ES, IP, CS, FLAGS)
;
; Exit code of the install: 0 resident.

%include "tsr.inc"

        cpu     386
        org     100h

REPORT_VECTOR   equ     60h
STACK_WORDS     equ     15

start:  jmp     install

; ---- Resident part -------------------------------------------------------

state:
                db      "CRITREC", 0
started_calls   dw      0
later_calls     dw      0
swapped         dw      0
entry_flags     dw      0
entry_ss        dw      0
entry_sp        dw      0
entry_regs      times 9 dw 0
entry_stack     times STACK_WORDS dw 0

old_int21       dd      0

; FLAGS are taken before anything can change them.
started:
        pushf
        pop     word [cs:entry_flags]
        inc     word [cs:started_calls]
        jmp     short record
later:
        pushf
        pop     word [cs:entry_flags]
        inc     word [cs:later_calls]
record:
        mov     [cs:entry_ss], ss
        mov     [cs:entry_sp], sp
        mov     [cs:entry_regs + 0], ax
        mov     [cs:entry_regs + 2], bx
        mov     [cs:entry_regs + 4], cx
        mov     [cs:entry_regs + 6], dx
        mov     [cs:entry_regs + 8], si
        mov     [cs:entry_regs + 10], di
        mov     [cs:entry_regs + 12], bp
        mov     [cs:entry_regs + 14], ds
        mov     [cs:entry_regs + 16], es
        push    ds
        push    es
        push    si
        push    di
        push    cx
        mov     si, sp
        add     si, 10                  ; back to the IRET frame
        push    ss
        pop     ds
        push    cs
        pop     es
        mov     di, entry_stack
        mov     cx, STACK_WORDS
        cld                             ; IRET brings the caller's DF back
        rep     movsw
        pop     cx
        pop     di
        pop     si
        pop     es
        pop     ds
        mov     al, 3
        iret

int21:
        cmp     ax, 3524h
        jne     .chain
        cmp     word [cs:swapped], 0
        jne     .chain
        mov     word [cs:swapped], 1
        push    ds
        push    ax
        xor     ax, ax
        mov     ds, ax
        mov     word [24h * 4], later
        mov     [24h * 4 + 2], cs
        pop     ax
        pop     ds
.chain: jmp     far [cs:old_int21]

resident_end:

; ---- Install -------------------------------------------------------------

install:
        hook_int21
        mov     ax, 2500h + REPORT_VECTOR
        mov     dx, state
        int     21h
        mov     ax, 2524h
        mov     dx, started
        int     21h
        mov     word [12h], started
        mov     [14h], cs
        stay_resident

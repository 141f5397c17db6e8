; ENDSTATE.COM [ON]: appends to C:\ENDSTATE.OUT what the programs before
; it left of DOS, 17 bytes:
;     0  12  vectors 22h, 23h and 24h, offset then segment each
;    12   1  DOS's Ctrl-C checking (33h): 0 off, 1 on
;    13   2  the largest free block, in paragraphs (48h, BX = FFFFh)
;    15   2  the error of that 48h: 8 (too little) while DOS's memory
;            chain is whole, 7 when it is destroyed
; With ON it first turns the Ctrl-C checking on (BREAK=ON). A .COM owns
; the largest block: it first gives back all but its image and stack, so
; that 48h sees what the programs before it left free. Exit code 0, or
; FFh when the file cannot be written.
%include "tsr.inc"

        cpu     386
        org     100h

        mov     sp, stack_top
        mov     ah, 4Ah
        mov     bx, (stack_top - $$ + 100h + 15) / 16
        int     21h
        cmp     byte [80h], 0
        je      .record
        mov     ax, 3301h
        mov     dl, 1
        int     21h
.record:
        mov     di, record
        mov     al, 22h
        call    vector
        mov     al, 23h
        call    vector
        mov     al, 24h
        call    vector
        mov     ax, 3300h
        int     21h
        mov     [di], dl
        inc     di
        mov     ah, 48h
        mov     bx, 0FFFFh
        int     21h
        mov     [di], bx
        mov     [di + 2], ax
        mov     dx, out_name
        open_to_append
        jc      .failed
        mov     ah, 40h
        mov     cx, record_size
        mov     dx, record
        int     21h
        jc      .failed
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
.failed:
        mov     ax, 4CFFh
        int     21h

; Vector AL, offset then segment, to DI.
vector:
        push    es
        mov     ah, 35h
        int     21h
        mov     [di], bx
        mov     [di + 2], es
        add     di, 4
        pop     es
        ret

out_name        db      "C:\ENDSTATE.OUT", 0
        align   2
record:
record_size     equ     17
stack_top       equ     record + record_size + 1 + 256  ; even

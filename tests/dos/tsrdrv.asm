; TSRDRV.COM: a driver program that stays resident, for the DOSBox
; scenarios. It writes TSR.OUT in the current directory: its own PSP's
; segment and its parent's (PSP 16h), two words; sets both UARTs to 115200
; baud 8N1 with IER and MCR 00h, as a driver would leave them; then ends
; with DOS 31h, keeping its PSP and code.

        cpu     386
        org     100h

        mov     ah, 62h
        int     21h
        mov     [record], bx
        mov     ax, [16h]
        mov     [record + 2], ax
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, out_name
        int     21h
        jc      .uart
        mov     bx, ax
        mov     ah, 40h
        mov     cx, 4
        mov     dx, record
        int     21h
        mov     ah, 3Eh
        int     21h
.uart:  mov     bx, 3F8h
        call    fast_uart
        mov     bx, 2F8h
        call    fast_uart
        mov     dx, (resident_end - $$ + 100h + 15) / 16
        mov     ax, 3100h
        int     21h

%include "fast_uart.inc"

out_name        db      "TSR.OUT", 0
record          dw      0, 0
resident_end:

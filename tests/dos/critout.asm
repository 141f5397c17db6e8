; CRITOUT.COM: CRITREC.COM's state (behind vector 60h) to Y:\CRITREC.OUT:
; its 8-byte name, then the calls through "started" and through "later".
        org 100h
        push    ds
        xor     ax, ax
        mov     ds, ax
        lds     si, [60h * 4]
        push    cs
        pop     es
        mov     di, buffer
        mov     cx, 12
        cld
        rep     movsb
        pop     ds
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, out_name
        int     21h
        mov     bx, ax
        mov     ah, 40h
        mov     cx, 12
        mov     dx, buffer
        int     21h
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
out_name db "Y:\CRITREC.OUT", 0
buffer:

; SCRSAVE.COM: the text screen and the cursor (its column and row from the
; BIOS data area), the 4,002 bytes of a screen dump, to Y:\SCREEN.OUT (the
; runner's drive): the screen a program left behind it.
        org 100h
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, out_name
        int     21h
        mov     bx, ax
        push    ds
        mov     ax, 0B800h
        mov     ds, ax
        mov     ah, 40h
        mov     cx, 4000
        xor     dx, dx
        int     21h
        mov     ax, 40h
        mov     ds, ax
        mov     ah, 40h
        mov     cx, 2
        mov     dx, 50h
        int     21h
        pop     ds
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
out_name db "Y:\SCREEN.OUT", 0

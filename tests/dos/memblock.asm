; MEMBLOCK.COM: writes its block's size in paragraphs (PSP word 2 less its
; segment), a little-endian word, to Y:\BLOCK.OUT: how much memory DOS
; gives the next program of the same path and environment.
        org 100h
        mov     ax, [2]
        mov     bx, cs
        sub     ax, bx
        mov     [size], ax
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, name
        int     21h
        mov     bx, ax
        mov     ah, 40h
        mov     cx, 2
        mov     dx, size
        int     21h
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
name    db      "Y:\BLOCK.OUT", 0
size    dw      0

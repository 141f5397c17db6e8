; BLANK.COM: the text screen to blanks in 07h and the cursor to 0,0, as CLS
; does, through the BIOS (DOSBox-X's CLS goes through its ANSI console
; code, which now and then aborts the WebAssembly build).
        org 100h
        mov     ax, 0600h
        mov     bh, 07h
        xor     cx, cx
        mov     dx, 184Fh
        int     10h
        mov     ah, 02h
        xor     bh, bh
        xor     dx, dx
        int     10h
        mov     ax, 4C00h
        int     21h

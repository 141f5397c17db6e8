; EXITN.COM: exits with the first decimal number in its tail (0 if none),
; for the runners' own check of the exit codes they read back.
        org 100h
        mov     si, 81h
        xor     bx, bx
.skip:  lodsb
        cmp     al, 0Dh
        je      .done
        cmp     al, '0'
        jb      .skip
        cmp     al, '9'
        ja      .skip
.num:   sub     al, '0'
        mov     cl, al
        mov     ax, bx
        mov     dx, 10
        mul     dx
        add     al, cl
        mov     bx, ax
        lodsb
        cmp     al, '0'
        jb      .done
        cmp     al, '9'
        jbe     .num
.done:  mov     al, bl
        mov     ah, 4Ch
        int     21h

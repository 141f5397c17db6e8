; TAKEMEM.COM N: stays resident in N KiB (its PSP included), so the next
; program loads above them: the FreeDOS world's LOADFIX -N, which its
; floppy lacks.
        cpu     386
        org 100h
        mov     si, 81h
        xor     dx, dx
.next:  lodsb
        cmp     al, '0'
        jb      .end
        cmp     al, '9'
        ja      .next
        sub     al, '0'
        imul    dx, dx, 10
        cbw
        add     dx, ax
        jmp     .next
.end:   cmp     al, 0Dh
        jne     .next
        shl     dx, 6                   ; KiB to paragraphs
        mov     ax, 3100h
        int     21h

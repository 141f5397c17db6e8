; MCBCHAIN.COM: writes the DOS memory chain's free blocks to Y:\MCBCHAIN.OUT,
; in address order, as little-endian words: each free block's size in
; paragraphs, and FFFFh where its own block stands (a .COM owns the largest).
; Run just after MEMBLOCK.COM under the same LOADFIX, it shows the holes
; below the program that DOS's first fit hands out before the big block.
        org     100h
        mov     ah, 52h
        int     21h
        mov     ax, [es:bx-2]           ; the first memory control block
        mov     di, list
.walk:  mov     es, ax
        mov     cx, [es:3]              ; paragraphs after the header
        mov     dx, [es:1]              ; owner: 0 when free
        test    dx, dx
        jnz     .owned
        mov     [di], cx
        add     di, 2
        jmp     .next
.owned: mov     bx, cs
        cmp     dx, bx
        jne     .next
        mov     word [di], 0FFFFh
        add     di, 2
.next:  cmp     byte [es:0], 'Z'
        je      .done
        cmp     di, list_end
        jae     .done
        mov     ax, es
        add     ax, cx
        inc     ax
        jmp     .walk
.done:  mov     ah, 3Ch
        xor     cx, cx
        mov     dx, out_name
        int     21h
        jc      .quit
        mov     bx, ax
        mov     ah, 40h
        mov     cx, di
        sub     cx, list
        mov     dx, list
        int     21h
        mov     ah, 3Eh
        int     21h
.quit:  mov     ax, 4C00h
        int     21h
out_name db     "Y:\MCBCHAIN.OUT", 0
list:   times 64 dw 0
list_end:

; KEYECHO.COM: the screen harness's own test program. Clears the screen,
; then for every key: looks with INT 16h 01h (11h on odd keys), reads with
; 00h (10h), and shows both words, the character and the functions on the
; next row, in four attributes, with the cursor after them. Esc (011Bh)
; ends it with the number of keys read as its exit code.
; sim_run has a C++ twin of it; the two must draw the same cells.
;
;   col 0  "01" or "11"    col 3  looked-at word, "----" if none   (0Bh)
;   col 8  "00" or "10"    col 11 word read                        (0Eh)
;   col 16 the character, shown as its glyph                       (4Fh)
;   col 18 "REGS" if INT 16h changed a register it must keep       (4Fh)
; (32-bit ones and FS/GS included: the program's gcc code relies on them).

        cpu     386
        org     100h

        mov     ax, 40h
        mov     es, ax
        mov     ax, 0B800h
        cmp     byte [es:49h], 7
        jne     .colour
        mov     ax, 0B000h
        mov     byte [mono], 1
.colour:
        mov     es, ax
        cld
        xor     di, di
        mov     cx, 2000
        mov     ax, 0720h
        rep     stosw
        xor     di, di
        mov     si, title
        mov     ah, 1Fh
.title: lodsb
        or      al, al
        jz      .home
        stosw
        jmp     .title
.home:  mov     ah, 02h                 ; cursor after the title
        xor     bh, bh
        mov     dx, 0007h
        int     10h

.keys:  mov     ah, [base]
        inc     ah
        call    keyboard
        mov     word [peeked], 0
        jz      .read
        mov     [peeked], ax
        mov     byte [seen], 1
.read:  mov     ah, [base]
        call    keyboard
        mov     [key], ax
        inc     byte [count]

        ; DI: start of the row
        mov     al, [row]
        mov     ah, 160
        mul     ah
        mov     di, ax
        mov     ah, 0Ah
        mov     al, [base]
        inc     al
        call    put_byte
        add     di, 2
        mov     ah, 0Bh
        cmp     byte [seen], 0
        je      .none
        mov     dx, [peeked]
        call    put_word
        jmp     .got
.none:  mov     al, '-'
        mov     cx, 4
        rep     stosw
.got:   add     di, 2
        mov     ah, 0Ah
        mov     al, [base]
        call    put_byte
        add     di, 2
        mov     ah, 0Eh
        mov     dx, [key]
        call    put_word
        add     di, 2
        mov     ah, 4Fh
        mov     al, dl
        stosw
        cmp     byte [changed], 0
        je      .cursor
        add     di, 2
        mov     si, regs
        mov     cx, 4
.regs:  lodsb
        stosw
        loop    .regs
.cursor:
        mov     ah, 02h
        xor     bh, bh
        mov     dh, [row]
        mov     dl, 17
        int     10h

        cmp     word [key], 011Bh
        je      .quit
        mov     byte [seen], 0
        mov     byte [changed], 0
        xor     byte [base], 10h
        inc     byte [row]
        cmp     byte [row], 25
        jb      .keys
        mov     byte [row], 1
        jmp     .keys
.quit:  mov     al, [count]
        mov     ah, 4Ch
        int     21h

; INT 16h with every other register set to a known value and checked
; afterwards; sets `changed` if one differs. AX and ZF as the BIOS left them.
keyboard:
        push    ax
        mov     ax, 1111h
        mov     es, ax
        mov     ax, 2222h
        mov     fs, ax
        mov     ax, 3333h
        mov     gs, ax
        pop     ax
        mov     ebx, 0B1B2B3B4h
        mov     ecx, 0C1C2C3C4h
        mov     edx, 0D1D2D3D4h
        mov     esi, 51525354h
        mov     edi, 61626364h
        mov     ebp, 71727374h
        cmp     al, al                  ; ZF set: 01h/11h must clear it
        int     16h
        pushf
        push    ax
        cmp     ebx, 0B1B2B3B4h
        jne     .changed
        cmp     ecx, 0C1C2C3C4h
        jne     .changed
        cmp     edx, 0D1D2D3D4h
        jne     .changed
        cmp     esi, 51525354h
        jne     .changed
        cmp     edi, 61626364h
        jne     .changed
        cmp     ebp, 71727374h
        jne     .changed
        mov     ax, es
        cmp     ax, 1111h
        jne     .changed
        mov     ax, fs
        cmp     ax, 2222h
        jne     .changed
        mov     ax, gs
        cmp     ax, 3333h
        jne     .changed
        mov     ax, ds
        mov     bx, cs
        cmp     ax, bx
        je      .kept
.changed:
        mov     byte [cs:changed], 1
.kept:  push    cs
        pop     ds
        mov     ax, 0B800h
        cmp     byte [mono], 0
        je      .screen
        mov     ax, 0B000h
.screen:
        mov     es, ax
        pop     ax
        popf
        ret

; Four hex digits of DX at ES:DI, attribute AH.
put_word:
        mov     al, dh
        call    put_byte
        mov     al, dl
; Two hex digits of AL at ES:DI, attribute AH.
put_byte:
        push    ax
        shr     al, 4
        call    put_digit
        pop     ax
        and     al, 0Fh
put_digit:
        add     al, '0'
        cmp     al, '9'
        jbe     .out
        add     al, 'A' - '9' - 1
.out:   stosw
        ret

title   db      "KEYECHO", 0
regs    db      "REGS"
mono    db      0
changed db      0
base    db      00h
row     db      1
count   db      0
seen    db      0
peeked  dw      0
key     dw      0

; CHILD.COM: the driver program of the transfer scenarios. Writes what it
; was started with to CHILD.OUT in the current directory (replacing it),
; then does what the words of its command tail ask, and exits.
;
; CHILD.OUT, 183 bytes, all as found at start:
;     0  128  PSP 80h-FFh: the command tail as DOS copied it (count byte,
;             text, CR and whatever followed in the parent's buffer)
;   128   16  PSP 5Ch: FCB 1 (drive, name, extension, 4 more bytes)
;   144   16  PSP 6Ch: FCB 2
;   160    5  COM1 (3F8h): LCR, divisor low, divisor high, IER, MCR
;   165    5  COM2 (2F8h): the same
;   170    1  the interrupt controller's mask (port 21h)
;   171    4  vector 0Ch, offset then segment
;   175    4  vector 0Bh
;   179    4  vector 0Fh
;
; Words of the tail, in any case and order, done once CHILD.OUT is written:
;   a number  0-255: the exit code (the first number word); 0 without one
;   UART      both ports to 115200 baud 8N1 (divisor 1, LCR 03h), IER 00h,
;             MCR 00h
;   PIC       IRQ 3 and IRQ 4 masked at port 21h
;   VECT      vectors 0Bh and 0Ch set to what vector 0Fh holds (the BIOS's
;             handler of IRQ 7), away from any host's handler
; So a scenario can check that the parent puts back what a driver changed.
; Exit code FFh if CHILD.OUT cannot be written.

        cpu     386
        org     100h

        cld
        mov     si, 80h
        mov     di, record
        mov     cx, 128
        rep     movsb
        mov     si, 5Ch
        mov     cx, 32
        rep     movsb
        mov     bx, 3F8h
        call    read_uart
        mov     bx, 2F8h
        call    read_uart
        in      al, 21h
        stosb
        mov     al, 0Ch
        call    read_vector
        mov     al, 0Bh
        call    read_vector
        mov     al, 0Fh
        call    read_vector

        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, out_name
        int     21h
        jc      failed
        mov     bx, ax
        mov     ah, 40h
        mov     cx, record_size
        mov     dx, record
        int     21h
        jc      failed
        cmp     ax, record_size
        jne     failed
        mov     ah, 3Eh
        int     21h
        jc      failed

        ; The tail's words, from the PSP's own copy.
        mov     si, 81h
        xor     ch, ch
        mov     cl, [80h]
        cmp     cl, 127
        jbe     .words
        mov     cl, 127
.words: call    take_word
        jz      .quit
        cmp     byte [word_length], 4
        jne     .number
        cmp     dword [word_text], "UART"
        je      .uart
        cmp     dword [word_text], "VECT"
        je      .vect
.number:
        cmp     byte [word_length], 3
        jne     .digits
        cmp     dword [word_text], "PIC"
        je      .pic
.digits:
        call    word_number
        jmp     .words
.uart:  push    cx
        mov     bx, 3F8h
        call    fast_uart
        mov     bx, 2F8h
        call    fast_uart
        pop     cx
        jmp     .words
.pic:   in      al, 21h
        or      al, 18h
        out     21h, al
        jmp     .words
.vect:  push    cx
        push    si
        mov     ax, 350Fh
        int     21h
        push    ds
        push    es
        pop     ds
        mov     dx, bx
        mov     ax, 250Bh
        int     21h
        mov     ax, 250Ch
        int     21h
        pop     ds
        pop     si
        pop     cx
        jmp     .words
.quit:  mov     al, [exit_code]
        mov     ah, 4Ch
        int     21h

failed: mov     ax, 4CFFh
        int     21h

; LCR, divisor low and high, IER, MCR of the UART at BX, to DI.
read_uart:
        cli
        lea     dx, [bx + 3]
        in      al, dx
        stosb
        mov     ah, al
        or      al, 80h
        out     dx, al
        mov     dx, bx
        in      al, dx
        stosb
        inc     dx
        in      al, dx
        stosb
        lea     dx, [bx + 3]
        mov     al, ah
        out     dx, al
        sti
        lea     dx, [bx + 1]
        in      al, dx
        stosb
        lea     dx, [bx + 4]
        in      al, dx
        stosb
        ret

; Vector AL, offset then segment, to DI.
read_vector:
        push    es
        mov     ah, 35h
        int     21h
        mov     ax, es
        pop     es
        mov     [di], bx
        mov     [di + 2], ax
        add     di, 4
        ret

; The UART at BX to 115200 baud 8N1, no interrupts, no modem lines.
fast_uart:
        cli
        lea     dx, [bx + 3]
        mov     al, 80h
        out     dx, al
        mov     dx, bx
        mov     al, 1
        out     dx, al
        inc     dx
        xor     al, al
        out     dx, al
        lea     dx, [bx + 3]
        mov     al, 03h
        out     dx, al
        lea     dx, [bx + 1]
        xor     al, al
        out     dx, al
        lea     dx, [bx + 4]
        out     dx, al
        sti
        ret

; The next word of the CX bytes at SI, upper-cased, its first 4 characters
; to word_text (NUL-padded) and its length (up to 255) to word_length. ZF
; set when no word is left.
take_word:
        mov     dword [word_text], 0
        mov     byte [word_length], 0
        mov     di, word_text
.blank: jcxz    .ended
        cmp     byte [si], ' '
        ja      .char
        inc     si
        dec     cx
        jmp     .blank
.char:  jcxz    .done
        mov     al, [si]
        cmp     al, ' '
        jbe     .done
        cmp     al, 'a'
        jb      .upper
        cmp     al, 'z'
        ja      .upper
        sub     al, 'a' - 'A'
.upper: cmp     byte [word_length], 4
        jae     .long
        mov     [di], al
        inc     di
.long:  inc     byte [word_length]
        inc     si
        dec     cx
        jmp     .char
.done:  cmp     byte [word_length], 0   ; ZF clear: a word was taken
        ret
.ended: xor     al, al                  ; ZF set
        ret

; The exit code from the word, if it is the first number word (1-3
; digits, at most 255).
word_number:
        cmp     byte [have_code], 0
        jne     .no
        cmp     byte [word_length], 3
        ja      .no
        push    si
        mov     si, word_text
        xor     ax, ax
.digit: mov     dl, [si]
        or      dl, dl
        jz      .end
        sub     dl, '0'
        cmp     dl, 9
        ja      .not
        imul    ax, ax, 10
        add     al, dl
        adc     ah, 0
        inc     si
        jmp     .digit
.end:   cmp     ax, 255
        ja      .not
        mov     [exit_code], al
        mov     byte [have_code], 1
.not:   pop     si
.no:    ret

out_name        db      "CHILD.OUT", 0
exit_code       db      0
have_code       db      0
word_length     db      0
word_text       dd      0

record:
record_size     equ     183

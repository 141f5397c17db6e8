; CHILD.COM: the driver program of the transfer scenarios. Writes what it
; was started with to CHILD.OUT in the current directory (replacing it),
; then does what the words of its command tail ask, and exits. Renamed to
; XFER.EXE it runs all the same: DOS goes by the MZ signature, not the name.
;
; CHILD.OUT, 185 bytes, all as found at start. Where DOSBox and the
; simulated PC (tests/sim_run/sim_run.cpp, which writes the same record)
; legitimately differ, the value is normalised, so that one expected file
; holds for both:
;     0  128  PSP 80h-FFh: the command tail: count byte, text and the byte
;             after it (the CR); zeros after that, where DOS leaves what
;             the parent's buffer held
;   128   16  PSP 5Ch: FCB 1 (drive, name, extension, 4 more bytes)
;   144   16  PSP 6Ch: FCB 2
;   160    5  COM1 (3F8h): LCR, divisor low, divisor high, IER, MCR
;   165    5  COM2 (2F8h): the same
;   170    1  the interrupt controller's mask (port 21h)
;   171    4  vector 0Ch, offset then segment, normalised:
;               the host's handler (its signature in the 48 bytes before
;               it): offset, segment 0000h (the host's segment is the
;               world's own);
;               the same as vector 0Fh (the BIOS's handler of IRQ 7, where
;               the BIOS points every unused IRQ) or as vector 0Dh (IRQ 5,
;               unused: DOSBox-X points IRQ 7 into its DOS and the unused
;               IRQs at a handler of its own): 0000:0000;
;               anything else as it is
;   175    4  vector 0Bh, the same way
;   179    4  vector 0Fh, the same way: so always 0000:0000 unless a host
;             sits there
;   183    2  with the word MEM: the largest free block, in paragraphs, that
;             DOS 48h (BX = FFFFh) reports once CHILD has shrunk its own
;             block to what it needs; else 0 (the worlds' memory differs)
;
; Words of the tail, in any case and order:
;   a number  0-255: the exit code (the first number word); 0 without one
;   MEM       measure the free memory into the record, as above
;   ENV       its environment block, from its start to the end of the
;             program's name, to ENV.OUT (replacing it)
; and once CHILD.OUT is written:
;   UART      both ports to 115200 baud 8N1 (divisor 1, LCR 03h), IER 00h,
;             MCR 00h
;   PIC       IRQ 3 and IRQ 4 masked at port 21h
;   VECT      vectors 0Bh and 0Ch set to what vector 0Fh holds (the BIOS's
;             handler of IRQ 7), away from any host's handler
; So a scenario can check that the parent puts back what a driver changed.
; Exit code FFh if CHILD.OUT cannot be written.

        cpu     386
        org     100h

do_uart         equ     01h
do_pic          equ     02h
do_vect         equ     04h
do_mem          equ     08h
do_env          equ     10h

        cld
        ; The tail's words, from the PSP's own copy, before anything changes.
        mov     si, 81h
        xor     ch, ch
        mov     cl, [80h]
        cmp     cl, 127
        jbe     .words
        mov     cl, 127
.words: call    take_word
        jz      .record
        mov     al, do_uart
        cmp     dword [word_text], "UART"
        je      .four
        mov     al, do_vect
        cmp     dword [word_text], "VECT"
        je      .four
        mov     al, do_pic
        cmp     dword [word_text], "PIC"
        je      .three
        mov     al, do_mem
        cmp     dword [word_text], "MEM"
        je      .three
        mov     al, do_env
        cmp     dword [word_text], "ENV"
        je      .three
        call    word_number
        jmp     .words
.four:  cmp     byte [word_length], 4
        jne     .other
        or      [actions], al
        jmp     .words
.three: cmp     byte [word_length], 3
        jne     .other
        or      [actions], al
        jmp     .words
.other: call    word_number
        jmp     .words

.record:
        mov     si, 80h
        mov     di, record
        mov     cx, 128
        rep     movsb
        ; Zeros after the byte that follows the text.
        movzx   di, byte [80h]
        add     di, 2
        mov     cx, 128
        sub     cx, di
        jbe     .fcbs
        add     di, record
        xor     al, al
        rep     stosb
.fcbs:  mov     si, 5Ch
        mov     di, record + 128
        mov     cx, 32
        rep     movsb
        mov     bx, 3F8h
        call    read_uart
        mov     bx, 2F8h
        call    read_uart
        in      al, 21h
        stosb
        push    es
        mov     ax, 350Fh
        int     21h
        mov     [irq7], bx
        mov     [irq7 + 2], es
        mov     ax, 350Dh
        int     21h
        mov     [irq5], bx
        mov     [irq5 + 2], es
        pop     es
        mov     al, 0Ch
        call    record_vector
        mov     al, 0Bh
        call    record_vector
        mov     al, 0Fh
        call    record_vector
        xor     ax, ax
        test    byte [actions], do_mem
        jz      .memory
        ; A .COM owns the largest block: give back all but its image and a
        ; stack of its own, so that 48h sees what a parent left free.
        mov     sp, stack_top
        mov     ah, 4Ah
        mov     bx, (stack_top - $$ + 100h + 15) / 16
        int     21h
        mov     ah, 48h
        mov     bx, 0FFFFh
        int     21h
        mov     ax, bx
.memory:
        stosw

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

        test    byte [actions], do_uart
        jz      .pic
        mov     bx, 3F8h
        call    fast_uart
        mov     bx, 2F8h
        call    fast_uart
.pic:   test    byte [actions], do_pic
        jz      .vect
        in      al, 21h
        or      al, 18h
        out     21h, al
.vect:  test    byte [actions], do_vect
        jz      .env
        push    ds
        lds     dx, [irq7]
        mov     ax, 250Bh
        int     21h
        mov     ax, 250Ch
        int     21h
        pop     ds
.env:   test    byte [actions], do_env
        jz      .quit
        ; The strings up to the empty one, the count word (1 from DOS 3
        ; on) and the name with its NUL.
        mov     es, [2Ch]
        xor     di, di
        mov     cx, 8000h
        xor     al, al
.nul:   repne   scasb
        scasb
        jne     .nul
        scasw
        repne   scasb
        push    di
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, env_name
        int     21h
        pop     cx
        jc      failed
        mov     bx, ax
        push    ds
        mov     ds, [2Ch]
        xor     dx, dx
        mov     ah, 40h
        int     21h
        pop     ds
        jc      failed
        mov     ah, 3Eh
        int     21h
        jc      failed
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

; Vector AL, normalised as the header says, to DI.
record_vector:
        push    es
        mov     ah, 35h
        int     21h
        mov     dx, es
        push    di
        push    ds
        mov     ds, dx
        lea     si, [bx - 48]
        push    cs
        pop     es
        mov     di, signature
        mov     cx, 48
        repe    cmpsb
        pop     ds
        pop     di
        pop     es
        je      .host
        cmp     bx, [irq7]
        jne     .irq5
        cmp     dx, [irq7 + 2]
        je      .idle
.irq5:  cmp     bx, [irq5]
        jne     .store
        cmp     dx, [irq5 + 2]
        jne     .store
.idle:  xor     bx, bx
.host:  xor     dx, dx
.store: mov     ax, bx
        stosw
        mov     ax, dx
        stosw
        ret

%include "fast_uart.inc"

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

signature       db      "Brindlecom RS232 Interrupt Handler, Version 2.10"
out_name        db      "CHILD.OUT", 0
env_name        db      "ENV.OUT", 0
exit_code       db      0
have_code       db      0
actions         db      0
word_length     db      0
word_text       dd      0
irq7            dd      0
irq5            dd      0

        align   2
record:
record_size     equ     185
stack_top       equ     record + record_size + 1 + 256  ; even

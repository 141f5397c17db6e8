; DEMODRV.COM: the driver program of the demo. It transfers nothing: it
; shows the command tail it was started with and the settings of both
; serial ports as it finds them in their UARTs, waits for a key, and ends
; with code 0. Its text goes to standard output, so it can be redirected.
;
;   DEMODRV.COM [anything]
;
; A port whose line control register reads FFh (no UART there) is shown
; as not there.

        cpu     386
        org     100h

        cld
        mov     dx, heading
        call    print
        mov     al, '['
        call    putc
        movzx   cx, byte [80h]
        cmp     cx, 127
        jbe     .tail
        mov     cx, 127
.tail:  jcxz    .closed
        mov     dx, 81h
        call    write
.closed:
        mov     dx, close_tail
        call    print

        mov     dx, com1_label
        call    print
        mov     dx, 3F8h
        call    show_port
        mov     dx, com2_label
        call    print
        mov     dx, 2F8h
        call    show_port

        mov     dx, closing
        call    print
        mov     ah, 00h
        int     16h
        mov     ax, 4C00h
        int     21h

; DX = the UART's base port: prints "2400,7E1" or "not there", then CR LF.
show_port:
        mov     bx, dx
        add     dx, 3
        in      al, dx                  ; LCR
        cmp     al, 0FFh
        jne     .there
        mov     dx, not_there
        jmp     print
.there: mov     [lcr], al
        cli
        or      al, 80h                 ; DLAB on: the divisor latch shows
        out     dx, al
        mov     dx, bx
        in      al, dx
        mov     cl, al
        inc     dx
        in      al, dx
        mov     ch, al
        add     dx, 2
        mov     al, [lcr]
        out     dx, al                  ; DLAB off again
        sti
        jcxz    .no_rate
        mov     eax, 115200
        xor     edx, edx
        movzx   ecx, cx
        div     ecx
        call    put_decimal
        jmp     short .comma
.no_rate:
        mov     al, '?'
        call    putc
.comma: mov     al, ','
        call    putc
        mov     al, [lcr]
        and     al, 03h
        add     al, '5'
        call    putc
        movzx   bx, byte [lcr]
        shr     bx, 3
        and     bx, 07h
        mov     al, [parity_letters + bx]
        call    putc
        mov     al, [lcr]
        shr     al, 2
        and     al, 01h
        add     al, '1'
        call    putc
        mov     dx, crlf
        jmp     print

; EAX in decimal.
put_decimal:
        mov     ebx, 10
        xor     cx, cx
.split: xor     edx, edx
        div     ebx
        push    dx
        inc     cx
        test    eax, eax
        jnz     .split
.out:   pop     ax
        add     al, '0'
        call    putc
        loop    .out
        ret

; AL to standard output; keeps every register.
putc:
        pusha
        mov     [char], al
        mov     dx, char
        mov     cx, 1
        call    write
        popa
        ret

; CX bytes at DX to standard output; keeps every register.
write:
        pusha
        mov     bx, 1
        mov     ah, 40h
        int     21h
        popa
        ret

; The NUL-terminated text at DX to standard output.
print:
        mov     si, dx
        xor     cx, cx
.count: lodsb
        test    al, al
        jz      write
        inc     cx
        jmp     short .count

; LCR bits 3-5: no parity, odd, no parity, even, no parity, mark, no parity, space.
parity_letters  db      "NONENMNS"
heading         db      "DEMODRV, the demo driver. BRINDEXT started it with the command tail", 13, 10, 0
close_tail      db      "]", 13, 10, 13, 10, "The serial ports, as their UARTs are set now:", 13, 10, 0
com1_label      db      "  COM1 (3F8h): ", 0
com2_label      db      "  COM2 (2F8h): ", 0
not_there       db      "not there", 13, 10, 0
crlf            db      13, 10, 0
closing         db      13, 10, "Nothing was sent or received: this driver is only a demo.", 13, 10
                db      "Press a key to go back to BRINDEXT.", 13, 10, 0
lcr             db      0
char            db      0

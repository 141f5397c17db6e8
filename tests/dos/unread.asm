; UNREAD.COM: a driver for the real-transfer scenarios that ends with a byte
; waiting in the UART and its own handler behind the port's vector, as a
; driver that stops in the middle of a transfer may.
;
;   UNREAD 1|2 M|U FILE
;
; Sets the port's vector to a handler that only ends the interrupt (a
; handler that takes the interrupt and never reads the UART), IER 00h, the
; port's IRQ masked (M) or unmasked (U) at the 8259; the line settings and
; MCR stay the host's. Empties the receiver, sends "#PORTCHK#" and waits,
; 3 seconds at most, for the other side's answer, which it leaves unread.
; FILE, 1 byte: 1 the answer waits in the UART, 0 none came.
; Exit codes: 0 recorded, 1 usage or the file not written.

        cpu     386
        org     100h

WAIT_TICKS equ  3 * 18

        cld
        mov     si, 81h
        call    next_char
        cmp     al, '1'
        je      .port
        mov     word [port_base], 2F8h
        mov     byte [vector], 0Bh
        mov     byte [irq_bit], 08h
        cmp     al, '2'
        jne     usage
.port:  call    next_char
        mov     [mode], al
        cmp     al, 'M'
        je      .mode
        cmp     al, 'U'
        jne     usage
.mode:  call    next_char
        cmp     al, ' '
        jbe     usage
        dec     si
        mov     [out_name], si
.name:  lodsb
        cmp     al, ' '
        ja      .name
        mov     byte [si - 1], 0

        mov     ah, 25h
        mov     al, [vector]
        mov     dx, own_irq
        int     21h
        mov     bx, [port_base]
        cli
        lea     dx, [bx + 1]
        xor     al, al
        out     dx, al                  ; IER: polled, the host hears nothing
        mov     ah, [irq_bit]
        in      al, 21h
        or      al, ah
        cmp     byte [mode], 'M'
        je      .mask
        xor     al, ah
.mask:  out     21h, al
        sti

.empty: lea     dx, [bx + 5]
        in      al, dx
        test    al, 01h
        jz      .say
        mov     dx, bx
        in      al, dx
        jmp     .empty

.say:   mov     si, token
.char:  lodsb
        test    al, al
        jz      .said
        mov     ah, al
        lea     dx, [bx + 5]
.thre:  in      al, dx
        test    al, 20h
        jz      .thre
        mov     dx, bx
        mov     al, ah
        out     dx, al
        jmp     .char

.said:  push    40h
        pop     fs
        mov     cx, [fs:6Ch]
        lea     dx, [bx + 5]
.wait:  in      al, dx
        test    al, 01h
        jnz     .came
        mov     ax, [fs:6Ch]
        sub     ax, cx
        cmp     ax, WAIT_TICKS
        jb      .wait
        jmp     .record
.came:  mov     byte [waiting], 1

.record:
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, [out_name]
        int     21h
        jc      usage
        mov     bx, ax
        mov     ah, 40h
        mov     cx, 1
        mov     dx, waiting
        int     21h
        jc      usage
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h

usage:  mov     ax, 4C01h
        int     21h

; AL the next character of the tail after blanks, SI past it.
next_char:
        lodsb
        cmp     al, ' '
        je      next_char
        ret

; Ends the interrupt and nothing else: the byte stays, and so does the
; UART's request, so the 8259 sees no new edge from it.
own_irq:
        push    ax
        mov     al, 20h
        out     20h, al
        pop     ax
        iret

token   db      "#PORTCHK#", 0
port_base dw    3F8h
vector  db      0Ch
irq_bit db      10h
mode    db      0
waiting db      0
out_name dw     0

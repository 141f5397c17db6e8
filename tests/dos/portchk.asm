; PORTCHK.COM: how a serial port is set, and whether the stand-in host
; (HOSTSTUB.COM) takes a byte that arrives on it, for the real-transfer
; scenarios.
;
;   PORTCHK 1|2 FILE
;
; Records the port's registers, the interrupt mask and the port's vector;
; then sends "#PORTCHK#" on the line and waits, 5 seconds at most, for the
; other side's answer: a byte that the host's handler takes (its count,
; entry + 2, grows) or, when no handler takes it, one that waits in the
; UART. The port is left as it was found. FILE, 16 bytes:
;     0  LCR, divisor low, divisor high, IER, MCR
;     5  the mask at port 21h
;     6  the vector (offset, segment)
;    10  the host's count before and after (FFFFh: the vector leads to no
;        host)
;    14  the last byte the host took
;    15  1 the host took the answer, 2 it waits unread in the UART, 0 none
; Bytes still on their way when the answer comes are taken too: the last
; byte is the one after which the line was quiet for a few ticks.
; Exit codes: 0 recorded, 1 usage or the file not written.

        cpu     386
        org     100h

        cld
        mov     si, 81h
        call    blanks
        cmp     al, '1'
        je      .parsed
        mov     word [port_base], 2F8h
        mov     byte [vector], 0Bh
        cmp     al, '2'
        jne     usage
.parsed:
        inc     si
        call    blanks
        mov     [out_name], si
.name:  lodsb
        cmp     al, ' '
        ja      .name
        mov     byte [si - 1], 0
        mov     ax, 40h
        mov     fs, ax

        mov     bx, [port_base]
        lea     dx, [bx + 3]
        in      al, dx
        mov     [record], al
        cli
        or      al, 80h
        out     dx, al
        mov     dx, bx
        in      al, dx
        mov     [record + 1], al
        inc     dx
        in      al, dx
        mov     [record + 2], al
        lea     dx, [bx + 3]
        mov     al, [record]
        out     dx, al
        sti
        lea     dx, [bx + 1]
        in      al, dx
        mov     [record + 3], al
        lea     dx, [bx + 4]
        in      al, dx
        mov     [record + 4], al
        in      al, 21h
        mov     [record + 5], al
        mov     ah, 35h
        mov     al, [vector]
        int     21h                     ; ES:BX
        mov     [record + 6], bx
        mov     [record + 8], es
        cmp     dword [es:bx - 48], "Brin"
        je      .host
        mov     word [host], 0          ; no host: no count to watch
.host:  call    count
        mov     [record + 10], ax

        mov     si, token
.send:  lodsb
        or      al, al
        jz      .wait
        call    put_byte
        jmp     .send
.wait:  mov     cx, [fs:6Ch]
.poll:  call    count
        cmp     ax, [record + 10]
        jne     .taken
        mov     dx, [port_base]
        add     dx, 5
        in      al, dx
        test    al, 01h
        jnz     .unread
        mov     ax, [fs:6Ch]
        sub     ax, cx
        cmp     ax, 5 * 18
        jb      .poll
        jmp     .drain
.taken: mov     byte [record + 15], 1
.quiet: mov     bx, ax                  ; until the count holds for 3 ticks
        mov     cx, [fs:6Ch]
.still: call    count
        cmp     ax, bx
        jne     .quiet
        mov     ax, [fs:6Ch]
        sub     ax, cx
        cmp     ax, 3
        jb      .still
        jmp     .drain
.unread:                                ; the handler may not have run yet
        mov     cx, [fs:6Ch]
.late:  call    count
        cmp     ax, [record + 10]
        jne     .taken
        mov     ax, [fs:6Ch]
        sub     ax, cx
        cmp     ax, 3
        jb      .late
        mov     byte [record + 15], 2
.drain: call    count
        mov     [record + 12], ax
        cmp     word [host], 0
        je      .empty
        les     bx, [record + 6]
        mov     al, [es:bx + 4]
        mov     [record + 14], al
.empty: call    drained
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, [out_name]
        int     21h
        jc      usage
        mov     bx, ax
        mov     ah, 40h
        mov     cx, 16
        mov     dx, record
        int     21h
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h

usage:  mov     ax, 4C01h
        int     21h

; SI past blanks, AL the first other character.
blanks: lodsb
        cmp     al, ' '
        je      blanks
        dec     si
        ret

; AX the host's count, FFFFh without a host.
count:  mov     ax, 0FFFFh
        cmp     word [host], 0
        je      .done
        push    es
        push    bx
        les     bx, [record + 6]
        mov     ax, [es:bx + 2]
        pop     bx
        pop     es
.done:  ret

; AL to the line once the transmitter takes it (a second at most).
put_byte:
        mov     ah, al
        mov     cx, [fs:6Ch]
.wait:  mov     dx, [port_base]
        add     dx, 5
        in      al, dx
        test    al, 20h
        jnz     .send
        mov     dx, [fs:6Ch]
        sub     dx, cx
        cmp     dx, 18
        jb      .wait
.send:  mov     dx, [port_base]
        mov     al, ah
        out     dx, al
        ret

; Waits until the UART has sent its last bit (a second at most): the
; emulators drop what is still in it when they end.
drained:
        mov     cx, [fs:6Ch]
.wait:  mov     dx, [port_base]
        add     dx, 5
        in      al, dx
        test    al, 40h
        jnz     .done
        mov     ax, [fs:6Ch]
        sub     ax, cx
        cmp     ax, 18
        jb      .wait
.done:  ret

port_base       dw      3F8h
vector          db      0Ch
host            dw      1
out_name        dw      0
token           db      "#PORTCHK#", 0
record          times 16 db 0

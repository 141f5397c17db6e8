; PORTS.COM: both serial ports as DOSBox starts them, 9600 baud 8N1, IER
; and MCR 00h, scratch FFh (FreeDOS leaves an unused port at 2400 baud with
; OUT2 on, and QEMU's scratch register holds 00h).
        org 100h
        mov     dx, 3FBh
        call    set
        mov     dx, 2FBh
        call    set
        mov     ax, 4C00h
        int     21h
; DX: the port's line control register.
set:    mov     al, 80h                 ; DLAB
        out     dx, al
        sub     dx, 3
        mov     al, 0Ch                 ; divisor 000Ch: 9600 baud
        out     dx, al
        inc     dx
        xor     al, al
        out     dx, al
        add     dx, 2
        mov     al, 03h                 ; 8N1
        out     dx, al
        sub     dx, 2
        xor     al, al                  ; IER
        out     dx, al
        add     dx, 3                   ; MCR
        out     dx, al
        add     dx, 3                   ; scratch
        mov     al, 0FFh
        out     dx, al
        ret

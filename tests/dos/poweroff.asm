; POWEROFF.COM: the FreeDOS world's end of a run. Flushes DOS's buffers,
; then ends QEMU through its exit port (value 0 without a tail, else the
; tail's length).
        org 100h
        mov     ah, 0Dh
        int     21h
        mov     al, [80h]
        out     0F4h, al
        mov     ax, 4C00h
        int     21h

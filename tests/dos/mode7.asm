; MODE7.COM: the monochrome text mode (7, B000h) on the VGA, with the
; equipment word saying so, as a monochrome adapter's PC starts: the
; FreeDOS world's stand-in for DOSBox's hercules machine.
        org 100h
        push    ds
        mov     ax, 40h
        mov     ds, ax
        or      byte [10h], 30h
        pop     ds
        mov     ax, 0007h
        int     10h
        mov     ax, 4C00h
        int     21h

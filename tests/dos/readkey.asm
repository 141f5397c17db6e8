; READKEY.COM: takes one key (INT 16h 00h) and ends. Under KEYFEED, the
; marker before that key dumps the screen as a program finds it.
        org 100h
        mov     ah, 00h
        int     16h
        mov     ax, 4C00h
        int     21h

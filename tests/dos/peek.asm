; PEEK.COM: looks for a key (INT 16h 01h) without taking one, and ends.
; Under KEYFEED, the marker it reaches dumps the screen a program left.
        org 100h
        mov     ah, 01h
        int     16h
        mov     ax, 4C00h
        int     21h

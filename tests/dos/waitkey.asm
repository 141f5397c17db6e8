; WAITKEY.COM: the point at which the FreeDOS world saves a booted machine.
; Says "R" on QEMU's debug console and waits for a key; once the machine
; has been loaded again, with the run's disks behind it, a key lets it go
; on, and it drops every buffer DOS holds (they hold sectors of the disks
; it booted with).
        org 100h
        mov     al, 'R'
        out     0E9h, al
        xor     ax, ax
        int     16h
        mov     ah, 0Dh
        int     21h
        mov     ax, 4C00h
        int     21h

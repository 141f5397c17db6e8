; REGPROB.COM: plays the port steps of STEPS.BIN, records of 4 bytes (0 to
; write or 1 to read, the port as a word, the value to write), and writes
; the byte of each read, in order, to PROBE.OUT. Exit code 1 without the
; file.
        cpu     386
        org     100h
most_steps equ 256
steps   equ     buffer + most_steps     ; beyond the reads' bytes
        mov     ax, 3D00h
        mov     dx, steps_name
        int     21h
        jc      no_steps
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, most_steps * 4
        mov     dx, steps
        int     21h
        jc      no_steps
        shr     ax, 2
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     cx
        mov     si, steps
        mov     di, buffer
        cld
next_step:
        jcxz    played
        lodsb
        mov     ah, al
        mov     dx, [si]
        add     si, 2
        lodsb
        test    ah, ah
        jnz     read_port
        out     dx, al
        dec     cx
        jmp     next_step
read_port:
        in      al, dx
        stosb
        dec     cx
        jmp     next_step
no_steps:  mov     ax, 4C01h
        int     21h
steps_name db "STEPS.BIN", 0
played:
%include "probe_out.inc"

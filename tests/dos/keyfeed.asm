; KEYFEED.COM: feeds a key script to the next program through INT 16h and
; writes the text screen to a file at each marker in the script.
;
;   KEYFEED.COM SCRIPT PREFIX        e.g. KEYFEED.COM Y:\KEYS.BIN Y:\SNAP
;
; SCRIPT holds little-endian words. Whenever a program asks INT 16h for a
; key (functions 00h, 01h, 10h, 11h):
;   - while the next word is FFFFh, it is consumed and a dump is written to
;     PREFIX + "0001.BIN", "0002.BIN", ...: the 4,000 bytes of the text
;     screen (B000h in mode 7, else B800h) and the cursor word of 0040:0050
;     (column byte, then row byte);
;   - 00h/10h return the next word in AX and consume it; 01h/11h return it
;     with ZF clear and leave it in the script;
;   - FFFEh K W: a key typed ahead. 01h/11h answer W and leave all three;
;     00h/10h put K into the BIOS's keyboard buffer and return W, as if K
;     were typed while the program went on with W: DOS sees K when it
;     checks for Ctrl-C, and it is the program's next key (W a marker:
;     K goes in at once);
;   - once the script is used up, the first such call creates the empty file
;     PREFIX + "END.BIN" (the harness stops waiting when it appears), flushes
;     DOS's buffers and writes "E" to port E9h (QEMU's debug console, which
;     the FreeDOS world's runner watches, since it cannot see the file
;     until the run ends; elsewhere nothing is on that port), and every
;     call goes to the BIOS as if the feeder were not there.
; Other functions always go to the BIOS, and so do calls that are not the
; program's: those made while a key typed ahead waits in the BIOS's buffer,
; from code in the ROM segment (F000h and up: DOSBox's shell and DOS), from
; inside DOS (its console driver, FreeDOS's, checking for Ctrl-C: InDOS
; set), or while no program started after the feeder runs (the shell
; between the lines of a batch: the current PSP is below the feeder's).
; The file part of PREFIX must be at most four characters so that the
; names stay 8.3.
;
; Exit codes of the install: 0 resident, 1 usage, 2 script not readable,
; 3 script too long or of an odd length.

        cpu     386
        org     100h

MARKER          equ     0FFFFh
TYPE_AHEAD      equ     0FFFEh
DEBUG_PORT      equ     0E9h
STACK_BYTES     equ     512
SCRIPT_MAX      equ     32768           ; bytes
NAME_MAX        equ     72              ; prefix, "0001.BIN", NUL

start:  jmp     install

; ---- Resident part ---------------------------------------------------------

old_int16       dd      0
script_pos      dw      0               ; offset of the next word
script_end      dw      0               ; offset past the last word
stack_top       dw      0
saved_ss        dw      0
saved_esp       dd      0
program_psp     dw      0
function        db      0
busy            db      0               ; set while a call is being served
ended           db      0               ; END.BIN written
dump_name       times NAME_MAX db 0
digits          dw      0               ; offset of "0001" in dump_name
sda             dd      0               ; DOS's swappable data area

int16:
        cmp     ah, 00h
        je      .ours
        cmp     ah, 01h
        je      .ours
        cmp     ah, 10h
        je      .ours
        cmp     ah, 11h
        je      .ours
.bios:  jmp     far [cs:old_int16]
.dos:   pop     ax
        pop     bx
        pop     ds
        jmp     .bios
.ours:
        ; Calls from the emulator's own code (its shell and DOS kernel, which
        ; run from the ROM segment) are not the program's: DOSBox-X polls
        ; the keyboard that way between the lines of a batch.
        push    bp
        mov     bp, sp
        cmp     word [ss:bp + 4], 0F000h
        pop     bp
        jae     .bios
        push    ds
        push    bx
        push    ax
        mov     ax, 40h
        mov     ds, ax
        mov     ax, [1Ah]               ; the BIOS buffer's head and tail
        cmp     ax, [1Ch]
        jne     .dos
        lds     bx, [cs:sda]
        cmp     byte [bx + 1], 0        ; InDOS
        jne     .dos
        mov     ax, cs
        cmp     [bx + 10h], ax          ; the current PSP
        jbe     .dos
        pop     ax
        pop     bx
        pop     ds
        ; A DOS call made while writing a dump could come back here (DOS
        ; polling the keyboard); it must not touch the script or our stack.
        cmp     byte [cs:busy], 0
        jne     .bios
        mov     byte [cs:busy], 1
        mov     [cs:function], ah
        ; Our own stack: the program's may be small, and DOS needs room.
        mov     [cs:saved_ss], ss
        mov     [cs:saved_esp], esp
        push    cs
        pop     ss
        movzx   esp, word [cs:stack_top]
        sti
        pushad
        push    ds
        push    es
        push    fs
        push    gs
        push    cs
        pop     ds
        cld
.next:  mov     si, [script_pos]
        cmp     si, [script_end]
        jae     .used_up
        mov     ax, [si]
        cmp     ax, MARKER
        jne     .ahead
        add     word [script_pos], 2
        call    write_dump
        jmp     .next
.ahead: cmp     ax, TYPE_AHEAD
        jne     .key
        ; FFFEh K W: a look answers W and leaves all three; the read that
        ; takes W first puts K into the BIOS's buffer, as if typed while
        ; the program went on with W.
        lea     di, [si + 4]
        cmp     di, [script_end]
        jae     .stuff
        test    byte [function], 01h
        jz      .stuff
        mov     ax, [di]
        cmp     ax, MARKER
        jne     .peek
.stuff: add     word [script_pos], 4
        cmp     si, [script_end]
        jae     .next
        mov     cx, [si + 2]
        mov     ah, 05h
        pushf
        call    far [old_int16]
        jmp     .next
.key:   test    byte [function], 01h    ; 01h and 11h only look
        jnz     .peek
        add     word [script_pos], 2
.peek:  mov     [result], ax
        pop     gs
        pop     fs
        pop     es
        pop     ds
        popad
        mov     ax, [cs:result]
        call    program_stack
        test    byte [cs:function], 01h
        jz      .done
        push    bp
        mov     bp, sp
        and     word [bp+6], 0FFBFh     ; ZF clear in the caller's flags
        pop     bp
.done:  mov     byte [cs:busy], 0
        iret
.used_up:
        cmp     byte [ended], 0
        jne     .restore
        mov     byte [ended], 1
        mov     si, end_suffix
        call    write_file
        mov     ah, 0Dh
        int     21h
        mov     al, "E"
        out     DEBUG_PORT, al
.restore:
        pop     gs
        pop     fs
        pop     es
        pop     ds
        popad
        call    program_stack
        mov     byte [cs:busy], 0
        ; The BIOS may return its flags as they are (01h): give it the
        ; caller's, which the CLD and STI above changed.
        push    bp
        mov     bp, sp
        push    word [bp+6]
        popf
        pop     bp
        cli
        jmp     .bios

result  dw      0

; Back to the caller's stack with interrupts off, as INT left them.
program_stack:
        pop     word [cs:return_to]
        cli
        mov     ss, [cs:saved_ss]
        mov     esp, [cs:saved_esp]
        jmp     [cs:return_to]
return_to       dw      0

; The next numbered dump; a failed write still takes its number, so the
; harness sees a gap rather than a shifted sequence.
write_dump:
        mov     si, dump_suffix
        call    write_file
        mov     bx, [digits]
        mov     cx, 4
.carry: dec     cx
        mov     di, bx
        add     di, cx
        inc     byte [di]
        cmp     byte [di], '9'
        jbe     .out
        mov     byte [di], '0'
        jcxz    .out
        jmp     .carry
.out:   ret

; Creates dump_name with the suffix at SI put after the prefix and writes
; the screen and the cursor to it; once the script has ended, the file
; stays empty. DS = CS.
write_file:
        mov     di, [digits]
        push    cs
        pop     es
.copy:  lodsb
        cmp     al, '#'                 ; '#' keeps the digit already there
        je      .keep
        mov     [di], al
.keep:  inc     di
        or      al, al
        jnz     .copy
        ; Files belong to the PSP that opens them: use ours, not the program's.
        mov     ah, 51h
        int     21h
        mov     [program_psp], bx
        mov     bx, cs
        mov     ah, 50h
        int     21h
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, dump_name
        int     21h
        jc      .psp
        mov     bx, ax
        cmp     byte [ended], 0
        jne     .close
        push    ds
        mov     ax, 40h
        mov     ds, ax
        mov     dx, 0B800h
        cmp     byte [49h], 7
        jne     .colour
        mov     dx, 0B000h
.colour:
        mov     ds, dx
        xor     dx, dx
        mov     cx, 4000
        mov     ah, 40h
        int     21h
        mov     ds, [cs:bios_data]
        mov     dx, 50h
        mov     cx, 2
        mov     ah, 40h
        int     21h
        pop     ds
.close: mov     ah, 3Eh
        int     21h
.psp:   mov     bx, [program_psp]
        mov     ah, 50h
        int     21h
        ret

bios_data       dw      40h
dump_suffix     db      "####.BIN", 0
end_suffix      db      "END.BIN", 0

; Moves the script down over the install code and stays resident.
; DS = ES = CS; SI source, DI destination, CX bytes, DX paragraphs.
settle: rep     movsb
        mov     ax, 3100h
        int     21h

resident_end:

; ---- Install ---------------------------------------------------------------

install:
        ; DOS's swappable data area: InDOS and the current PSP are read
        ; there, since a key call may come while DOS cannot be called.
        push    ds
        mov     ax, 5D06h
        int     21h
        mov     [cs:sda], si
        mov     [cs:sda + 2], ds
        pop     ds
        cld
        mov     si, 81h
        call    skip_blanks
        mov     di, script_path
        mov     cx, NAME_MAX - 1
        call    take_word
        jc      usage
        call    skip_blanks
        mov     di, dump_name
        mov     cx, NAME_MAX - 9
        call    take_word
        jc      usage
        mov     [digits], di
        mov     dword [di], "0001"

        mov     ax, 3D00h
        mov     dx, script_path
        int     21h
        jc      unreadable
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, SCRIPT_MAX + 1
        mov     dx, buffer
        int     21h
        jc      unreadable
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     cx
        cmp     cx, SCRIPT_MAX
        ja      too_long
        test    cx, 1
        jnz     too_long

        mov     word [script_pos], resident_end
        mov     ax, resident_end
        add     ax, cx
        mov     [script_end], ax
        add     ax, STACK_BYTES + 15
        and     ax, 0FFF0h
        mov     [stack_top], ax
        push    cx
        mov     dx, ax
        shr     dx, 4

        mov     ax, 3516h
        int     21h
        mov     [old_int16], bx
        mov     [old_int16+2], es
        push    dx
        mov     ax, 2516h
        mov     dx, int16
        int     21h
        ; The environment is not needed any more.
        mov     es, [2Ch]
        mov     ah, 49h
        int     21h
        push    cs
        pop     es
        pop     dx
        pop     cx
        mov     si, buffer
        mov     di, resident_end
        jmp     settle

usage:  mov     dx, usage_text
        mov     al, 1
        jmp     fail
unreadable:
        mov     dx, unreadable_text
        mov     al, 2
        jmp     fail
too_long:
        mov     dx, too_long_text
        mov     al, 3
fail:   push    ax
        mov     ah, 09h
        int     21h
        pop     ax
        mov     ah, 4Ch
        int     21h

skip_blanks:
        cmp     byte [si], ' '
        je      .skip
        cmp     byte [si], 9
        jne     .done
.skip:  inc     si
        jmp     skip_blanks
.done:  ret

; Copies the word at SI to DI (at most CX characters) and ends it with NUL;
; DI is left on the NUL. Carry set if the word is empty or too long.
take_word:
        mov     bx, di
.char:  mov     al, [si]
        cmp     al, ' '
        jbe     .end
        mov     [di], al
        inc     si
        inc     di
        loop    .char
        stc
        ret
.end:   mov     byte [di], 0
        cmp     di, bx
        je      .empty
        clc
        ret
.empty: stc
        ret

usage_text      db      "usage: KEYFEED script-file dump-prefix", 13, 10, "$"
unreadable_text db      "KEYFEED: cannot read the script", 13, 10, "$"
too_long_text   db      "KEYFEED: script too long or of odd length", 13, 10, "$"
script_path     times NAME_MAX db 0

buffer:

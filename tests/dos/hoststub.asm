; HOSTSTUB.COM: a resident stand-in for the serial communications program
; that transfer mode looks for, for the DOSBox scenarios.
;
;   HOSTSTUB.COM [1|2] [BAD] [Sdps BAUD]        e.g. HOSTSTUB.COM 2 S7E1 2400
;
;   1, 2       the port: COM1 (3F8h, vector 0Ch, IRQ 4; the default) or
;              COM2 (2F8h, vector 0Bh, IRQ 3)
;   BAD        the last signature byte is wrong, as if no host were there
;   Sdps BAUD  sets the port up as a live host leaves it: d data bits (5-8),
;              p parity (N, O, E, M, S), s stop bits (1, 2), divisor
;              115200 / BAUD; then IER 01h (receive interrupts), MCR 0Bh
;              (DTR, RTS, OUT2) and the port's IRQ unmasked at port 21h.
;              Without it the UART is left as it is.
;
; What the vector points to, and what lies before it in the same segment:
;   entry - 56  read-key entry (far call): INT 16h 00h, RETF
;   entry - 52  peek-key entry (far call): INT 16h 01h, RETF; the zero flag
;               is INT 16h's, so it is clear when a key waits
;   entry - 48  "Brindlecom RS232 Interrupt Handler, Version 2.10", 48 bytes,
;               no terminator
;   entry       the IRQ handler: reads IIR, MSR and LSR, and RBR when a byte
;               waits, so that the UART drops its request; counts the bytes
;               it took and keeps the last; sends EOI, returns
;   entry + 2   the count of bytes taken (a word), then the last byte, for
;               PORTCHK.COM
; The keys come through INT 16h, so KEYFEED.COM installed before feeds them.
; Each run installs one more copy; the environment is given back.
;
; Exit codes of the install: 0 resident, 1 usage.

%include "tsr.inc"

        cpu     386
        org     100h

start:  jmp     install

port_base       dw      3F8h

; ---- Resident part -------------------------------------------------------
; The two entries are four bytes each and sit right before the signature.

keyboard:
        int     16h
        retf
read_key:
        mov     ah, 00h
        jmp     short keyboard
peek_key:
        mov     ah, 01h
        jmp     short keyboard
signature:
        db      "Brindlecom RS232 Interrupt Handler, Version 2.10"
handler:
        jmp     short take_byte
received        dw      0
last_byte       db      0
take_byte:
        push    ax
        push    dx
        mov     dx, [cs:port_base]
        add     dx, 2
        in      al, dx                  ; IIR
        add     dx, 4
        in      al, dx                  ; MSR
        dec     dx
        in      al, dx                  ; LSR
        test    al, 01h
        jz      .eoi
        sub     dx, 5
        in      al, dx                  ; RBR
        inc     word [cs:received]
        mov     [cs:last_byte], al
.eoi:   mov     al, 20h
        out     20h, al
        pop     dx
        pop     ax
        iret

resident_end:

; ---- Install -------------------------------------------------------------

install:
        cld
        mov     si, 81h
.word:  call    take_word
        jc      usage
        jz      .parsed
        cmp     word [word_text], "1"
        je      .port1
        cmp     word [word_text], "2"
        je      .port2
        cmp     dword [word_text], "BAD"
        je      .bad
        cmp     byte [word_text], "S"
        je      .setup
        jmp     usage
.port1: mov     word [port_base], 3F8h
        mov     byte [vector], 0Ch
        mov     byte [irq_bit], 10h
        jmp     .word
.port2: mov     word [port_base], 2F8h
        mov     byte [vector], 0Bh
        mov     byte [irq_bit], 08h
        jmp     .word
.bad:   mov     byte [bad], 1
        jmp     .word
.setup: call    line_settings
        jc      usage
        call    take_word
        jc      usage
        jz      usage
        call    baud_divisor
        jc      usage
        mov     byte [setup], 1
        jmp     .word

.parsed:
        cmp     byte [bad], 0
        je      .signed
        xor     byte [signature + 47], 01h
.signed:
        cmp     byte [setup], 0
        je      .hook
        call    program_uart
.hook:  mov     ah, 25h
        mov     al, [vector]
        mov     dx, handler
        int     21h
        stay_resident

usage:  mov     dx, usage_text
        mov     ah, 09h
        int     21h
        mov     ax, 4C01h
        int     21h

; The next blank-separated word of the tail at SI, upper-cased, into
; word_text (NUL-padded). ZF set when the tail has ended; carry set when the
; word is longer than 7 characters.
take_word:
        mov     di, word_text
        xor     ax, ax
        mov     [di], ax
        mov     [di + 2], ax
        mov     [di + 4], ax
        mov     [di + 6], ax
.blank: mov     al, [si]
        cmp     al, ' '
        je      .skip
        cmp     al, 9
        jne     .first
.skip:  inc     si
        jmp     .blank
.first: cmp     al, 0Dh
        je      .ended
        mov     cx, 7
.char:  mov     al, [si]
        cmp     al, ' '
        jbe     .done
        cmp     al, 'a'
        jb      .store
        cmp     al, 'z'
        ja      .store
        sub     al, 'a' - 'A'
.store: mov     [di], al
        inc     si
        inc     di
        loop    .char
        cmp     byte [si], ' '
        jbe     .done
        stc
        ret
.done:  or      al, 1                   ; ZF and carry clear
        clc
        ret
.ended: xor     al, al                  ; ZF set, carry clear
        ret

; word_text "Sdps" into lcr; carry set if it is not one.
line_settings:
        cmp     byte [word_text + 4], 0
        jne     .bad
        mov     al, [word_text + 1]
        sub     al, '5'
        cmp     al, 3
        ja      .bad
        mov     bl, al
        mov     al, [word_text + 2]
        mov     di, parities
        mov     cx, 5
        repne   scasb
        jne     .bad
        or      bl, [di + parity_bits - parities - 1]
        mov     al, [word_text + 3]
        cmp     al, '1'
        je      .stop
        cmp     al, '2'
        jne     .bad
        or      bl, 04h
.stop:  mov     [lcr], bl
        clc
        ret
.bad:   stc
        ret

; word_text as a decimal rate into divisor (115200 / rate); carry set if it
; is no number or gives no 16-bit divisor.
baud_divisor:
        mov     di, word_text
        xor     eax, eax
        xor     ecx, ecx
.digit: mov     cl, [di]
        or      cl, cl
        jz      .number
        sub     cl, '0'
        cmp     cl, 9
        ja      .bad
        imul    eax, eax, 10
        add     eax, ecx
        inc     di
        jmp     .digit
.number:
        or      eax, eax
        jz      .bad
        mov     ecx, eax
        mov     eax, 115200
        xor     edx, edx
        div     ecx
        or      eax, eax
        jz      .bad
        cmp     eax, 0FFFFh
        ja      .bad
        mov     [divisor], ax
        clc
        ret
.bad:   stc
        ret

; The port as a live host leaves it, with interrupts off while DLAB is set.
program_uart:
        mov     bx, [port_base]
        mov     ax, [divisor]
        mov     cl, [lcr]
        call    set_line
        cli
        lea     dx, [bx + 1]
        mov     al, 01h
        out     dx, al
        lea     dx, [bx + 4]
        mov     al, 0Bh
        out     dx, al
        in      al, 21h
        mov     ah, [irq_bit]
        not     ah
        and     al, ah
        out     21h, al
        sti
        ret

%include "uart.inc"

vector          db      0Ch
irq_bit         db      10h
bad             db      0
setup           db      0
lcr             db      0
divisor         dw      0
word_text       times 8 db 0
parities        db      "NOEMS"
parity_bits     db      00h, 08h, 18h, 28h, 38h
usage_text      db      "usage: HOSTSTUB [1|2] [BAD] [Sdps BAUD]", 13, 10, "$"

; The entries must be exactly 4 and 8 bytes before the signature: a
; negative TIMES count stops the build if they are not.
        times   (signature - read_key) - 8 db 0
        times   8 - (signature - read_key) db 0
        times   (signature - peek_key) - 4 db 0
        times   4 - (signature - peek_key) db 0
        times   (handler - signature) - 48 db 0
        times   48 - (handler - signature) db 0

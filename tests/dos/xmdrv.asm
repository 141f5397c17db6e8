; XMDRV.COM: a transfer driver for the tests and the demo, not a product.
; XMODEM with CRC-16 and 1K blocks, and YMODEM batch, in both directions,
; straight on the UART of COM1 or COM2.
;
;   XMDRV SX|RX|SB|RB -cN -bBAUD [-lDPS] [-tSECS] [-rFILE] [NAME ...]
;
;   SX NAME      send one file (XMODEM-1K)
;   RX NAME      receive one file into NAME; XMODEM pads the last block with
;                1Ah, and the padding stays in the file
;   SB NAME ...  send a YMODEM batch; a NAME may be a pattern (*.TXT)
;   RB           receive a YMODEM batch into the current directory, with
;                the names and lengths the sender gives
;   -cN          the port: 1 (3F8h, IRQ 4) or 2 (2F8h, IRQ 3)
;   -bBAUD       its speed, 50 to 115200
;   -lDPS        data bits 5-8, parity N, O or E, stop bits 1 or 2 (8N1)
;   -tSECS       how long an answer may take, 1-60 seconds (3); each step
;                is tried 5 times
;   -rFILE       writes "exit N files F bytes B" to FILE at the end
;
; Like the drivers that transfer mode runs, it takes the port over and
; gives nothing back: its divisor and line settings, IER 00h (it polls),
; MCR 03h (DTR, RTS; OUT2 off), the port's IRQ masked at the 8259 and the
; port's vector at a handler of its own. Whoever started it puts the port
; back. Timeouts count the BIOS tick at 0040:006Ch, so a silent line ends
; the run.
;
; Exit codes: 0 done, 1 usage, 2 a file could not be opened, read, created
; or written (or a pattern matched nothing), 3 the transfer failed (no
; answer, too many errors, cancelled).

        cpu     386
        org     100h

SOH     equ     01h
STX     equ     02h
EOT     equ     04h
ACK     equ     06h
NAK     equ     15h
CAN     equ     18h
PAD     equ     1Ah
TRIES   equ     5
CHAR_TICKS equ  18              ; a second between the bytes of a block
EOT_TICKS equ   3 * 18          ; a receiver may watch the line for a while
                                ; before it takes EOT as the end (lrzsz's rx)
MAX_NAMES equ   16
NAME_MAX equ    79              ; file_name's characters

; Status of recv_block, in AL.
GOT_BLOCK equ   0
GOT_EOT   equ   1
GOT_CAN   equ   2
GOT_NONE  equ   3

start:  cld
        mov     ax, 40h
        mov     fs, ax                  ; FS: the BIOS data, for the tick
        call    parse_tail
        jc      usage
        call    take_port
        mov     al, [mode]
        cmp     al, 'S'
        je      .sx
        cmp     al, 's'
        je      .sb
        cmp     al, 'R'
        je      .rx
        call    receive_batch
        jmp     finish
.sx:    call    send_single
        jmp     finish
.sb:    call    send_batch
        jmp     finish
.rx:    call    receive_single
        jmp     finish

usage:  mov     dx, usage_text
        mov     ah, 09h
        int     21h
        mov     byte [result], 1
        jmp     quit

; AL the exit code. Ends the run: a cancel to the other side after a
; failure, the report, a line on the screen.
finish: mov     [result], al
        cmp     al, 2
        jb      .said
        call    send_cancel             ; the other side need not wait it out
        call    purge                   ; and what it still says is not left in
                                        ; the UART for the host
.said:  call    drain
        call    write_report
        movzx   bx, byte [result]
        shl     bx, 1
        mov     si, [result_texts + bx]
        call    print
quit:   mov     ah, 4Ch
        mov     al, [result]
        int     21h

; ---- The command line ----------------------------------------------------

; Splits the tail into NUL-ended words and reads them; carry set when the
; line is not one the driver takes.
parse_tail:
        mov     si, 81h
        movzx   bx, byte [80h]
        mov     byte [si + bx], 0
        add     bx, si
        mov     [tail_end], bx
.word:  cmp     si, [tail_end]
        jae     .check
        call    next_word
        jc      .check
        cmp     byte [mode], 0
        je      .mode
        cmp     byte [si], '-'
        je      .option
        mov     bx, [name_count]
        cmp     bx, MAX_NAMES
        jae     .bad
        shl     bx, 1
        mov     [names + bx], si
        inc     word [name_count]
        jmp     .skip
.mode:  mov     ax, [si]
        and     ax, 0DFDFh              ; upper case
        cmp     byte [si + 2], 0
        jne     .bad
        mov     dl, 'S'                 ; SX, SB, RX, RB: 'S' 's' 'R' 'r'
        cmp     ax, "SX"
        je      .set
        mov     dl, 's'
        cmp     ax, "SB"
        je      .set
        mov     dl, 'R'
        cmp     ax, "RX"
        je      .set
        mov     dl, 'r'
        cmp     ax, "RB"
        jne     .bad
.set:   mov     [mode], dl
        jmp     .skip
.option:
        mov     al, [si + 1]
        and     al, 0DFh
        lea     di, [si + 2]
        cmp     al, 'C'
        je      .port
        cmp     al, 'B'
        je      .baud
        cmp     al, 'L'
        je      .line
        cmp     al, 'T'
        je      .time
        cmp     al, 'R'
        jne     .bad
        mov     [report_name], di
        jmp     .skip
.port:  call    number
        jc      .bad
        cmp     eax, 1
        je      .com1
        cmp     eax, 2
        jne     .bad
        mov     word [port_base], 2F8h
        mov     byte [vector], 0Bh
        mov     byte [irq_bit], 08h
.com1:  mov     byte [have_port], 1
        jmp     .skip
.baud:  call    number
        jc      .bad
        cmp     eax, 50
        jb      .bad
        mov     ecx, eax
        mov     eax, 115200
        xor     edx, edx
        div     ecx
        mov     [divisor], ax
        jmp     .skip
.line:  call    line_control
        jc      .bad
        jmp     .skip
.time:  call    number
        jc      .bad
        cmp     eax, 1
        jb      .bad
        cmp     eax, 60
        ja      .bad
        imul    ax, ax, 18
        mov     [answer_ticks], ax
.skip:  lodsb                           ; past the word's NUL
        or      al, al
        jnz     .skip
        jmp     .word
.check: cmp     byte [mode], 0
        je      .bad
        cmp     byte [have_port], 0
        je      .bad
        cmp     word [divisor], 0
        je      .bad
        mov     al, [mode]
        mov     cx, [name_count]
        cmp     al, 'r'
        je      .none
        cmp     al, 's'
        je      .some
        cmp     cx, 1                   ; SX and RX: one name
        jne     .bad
        clc
        ret
.some:  jcxz    .bad
        clc
        ret
.none:  jcxz    .good
.bad:   stc
        ret
.good:  clc
        ret

; SI to the next word, which is ended with a NUL; carry set at the end.
next_word:
        lodsb
        cmp     al, ' '
        je      next_word
        cmp     al, 9
        je      next_word
        dec     si
        cmp     al, ' '
        jb      .end
        mov     di, si
.char:  inc     di
        cmp     byte [di], ' '
        ja      .char
        mov     byte [di], 0
        clc
        ret
.end:   stc
        ret

; EAX the decimal number at DI, which must end the word; carry set if not.
number: xor     eax, eax
        xor     ecx, ecx
        cmp     byte [di], 0
        je      .bad
.digit: mov     cl, [di]
        or      cl, cl
        jz      .done
        sub     cl, '0'
        cmp     cl, 9
        ja      .bad
        cmp     eax, 10000000
        jae     .bad
        imul    eax, eax, 10
        add     eax, ecx
        inc     di
        jmp     .digit
.done:  clc
        ret
.bad:   stc
        ret

; "DPS" at DI into line_control_value; carry set if it is not one.
line_control:
        mov     al, [di]
        sub     al, '5'
        cmp     al, 3
        ja      .bad
        mov     bl, al
        mov     al, [di + 1]
        and     al, 0DFh
        mov     bh, 00h
        cmp     al, 'N'
        je      .stop
        mov     bh, 08h
        cmp     al, 'O'
        je      .stop
        mov     bh, 18h
        cmp     al, 'E'
        jne     .bad
.stop:  or      bl, bh
        mov     al, [di + 2]
        cmp     al, '1'
        je      .end
        cmp     al, '2'
        jne     .bad
        or      bl, 04h
.end:   cmp     byte [di + 3], 0
        jne     .bad
        mov     [line_control_value], bl
        clc
        ret
.bad:   stc
        ret

; ---- The port ------------------------------------------------------------

; The port becomes the driver's; nothing of it is kept to give back.
take_port:
        mov     ah, 25h
        mov     al, [vector]
        mov     dx, own_irq
        int     21h
        mov     bx, [port_base]
        mov     ax, [divisor]
        mov     cl, [line_control_value]
        call    set_line
        cli
        in      al, 21h
        or      al, [irq_bit]
        out     21h, al
        lea     dx, [bx + 1]
        xor     al, al
        out     dx, al                  ; IER: polled
        lea     dx, [bx + 4]
        mov     al, 03h
        out     dx, al                  ; MCR: DTR, RTS
        mov     dx, bx
        in      al, dx                  ; a byte the host left unread
        sti
        ret

%include "uart.inc"

; The port's IRQ stays masked; this only answers one that comes anyway.
own_irq:
        push    ax
        mov     al, 20h
        out     20h, al
        pop     ax
        iret

; AX the BIOS tick count's low word.
%macro tick 0
        mov     ax, [fs:6Ch]
%endmacro

; AL the next byte from the line, within CX ticks; carry set if none came.
; Once the line has been quiet for a tick (two counts of it) it waits for
; the next interrupt between looks (the timer's, 55 ms): a byte may wait
; that long in the UART, which the emulators' lines allow (they hold the
; next one back).
get_byte:
        push    bx
        push    dx
        tick
        mov     bx, ax
.poll:  mov     dx, [port_base]
        add     dx, 5
        in      al, dx
        test    al, 01h
        jnz     .take
        tick
        sub     ax, bx
        cmp     ax, cx
        jae     .none
        cmp     ax, 2                   ; a whole tick at least
        jb      .poll
        hlt                             ; quiet for a tick: no need to spin
        jmp     .poll
.none:  stc
        jmp     .done
.take:  mov     dx, [port_base]
        in      al, dx
        clc
.done:  pop     dx
        pop     bx
        ret

; AL to the line, once the transmitter holds no byte (a second at most).
put_byte:
        push    bx
        push    dx
        push    ax
        tick
        mov     bx, ax
.wait:  mov     dx, [port_base]
        add     dx, 5
        in      al, dx
        test    al, 20h
        jnz     .send
        tick
        sub     ax, bx
        cmp     ax, CHAR_TICKS
        jb      .wait
.send:  pop     ax
        mov     dx, [port_base]
        out     dx, al
        pop     dx
        pop     bx
        ret

; Throws away what arrives until the line is quiet for a quarter second,
; five seconds at most: the rest of a block that went wrong.
purge:  push    bx
        tick
        mov     bx, ax
.more:  mov     cx, 5
        call    get_byte
        jc      .done
        tick
        sub     ax, bx
        cmp     ax, 5 * 18
        jb      .more
.done:  pop     bx
        ret

; Waits until the UART has sent its last bit (a second at most), and two
; ticks more for a line that gathers bytes (DOSBox's nullmodem holds them
; for up to 12 ms), so that the last ACK reaches the other side before the
; port changes hands or the machine goes away.
drain:  tick
        mov     bx, ax
.wait:  mov     dx, [port_base]
        add     dx, 5
        in      al, dx
        test    al, 40h
        jnz     .sent
        tick
        sub     ax, bx
        cmp     ax, CHAR_TICKS
        jb      .wait
.sent:  tick
        mov     bx, ax
.line:  tick
        sub     ax, bx
        cmp     ax, 2
        jb      .line
        ret

send_cancel:
        mov     cx, 5
.can:   mov     al, CAN
        call    put_byte
        loop    .can
        ret

; ---- Blocks --------------------------------------------------------------

; AX the CRC-16/XMODEM (polynomial 1021h, start 0) of CX bytes at SI.
crc16:  xor     ax, ax
.byte:  xor     ah, [si]
        inc     si
        mov     dl, 8
.bit:   shl     ax, 1
        jnc     .next
        xor     ax, 1021h
.next:  dec     dl
        jnz     .bit
        loop    .byte
        ret

; Sends block BL (its number) of CX bytes (128 or 1024) from block_data
; until the other side takes it; carry set when it never does.
send_block:
        mov     byte [tries], TRIES
.again: mov     al, SOH
        cmp     cx, 128
        je      .head
        mov     al, STX
.head:  call    put_byte
        mov     al, bl
        call    put_byte
        not     al
        call    put_byte
        push    cx
        mov     si, block_data
.data:  lodsb
        call    put_byte
        loop    .data
        pop     cx
        push    cx
        mov     si, block_data
        call    crc16
        pop     cx
        push    ax
        mov     al, ah
        call    put_byte
        pop     ax
        call    put_byte
.answer:
        call    wait_answer
        jc      .fail
        cmp     al, ACK
        je      .done
        dec     byte [tries]
        jz      .fail
        cmp     al, 'C'                 ; a request said twice, which crossed
        je      .answer                 ; the block: its answer follows
        jmp     .again                  ; NAK, or silence: once more
.fail:  stc
        ret
.done:  clc
        ret

; AL the answer to what was sent: ACK, NAK or 'C' (anything else, or
; silence, counts as NAK); carry set when the other side cancelled.
; wait_answer_within waits CX ticks for each byte, wait_answer -t's.
wait_answer:
        push    cx
        mov     cx, [answer_ticks]
        call    wait_answer_within
        pop     cx
        ret
wait_answer_within:
        push    cx
        mov     [wait_ticks], cx
.next:  mov     cx, [wait_ticks]
        call    get_byte
        jc      .nak
        cmp     al, ACK
        je      .done
        cmp     al, NAK
        je      .done
        cmp     al, 'C'
        je      .done
        cmp     al, CAN
        jne     .next
        mov     cx, CHAR_TICKS
        call    get_byte
        jc      .nak
        cmp     al, CAN
        je      .cancelled
        jmp     .next
.nak:   mov     al, NAK
.done:  pop     cx
        clc
        ret
.cancelled:
        pop     cx
        stc
        ret

; Waits for the receiver to ask for a block with 'C'; carry set if it
; never does or cancels.
wait_request:
        mov     byte [tries], TRIES
.wait:  call    wait_answer
        jc      .fail
        cmp     al, 'C'
        je      .done
        dec     byte [tries]
        jnz     .wait
.fail:  stc
        ret
.done:  clc
        ret

; Reads one block: AL GOT_BLOCK (BL its number, CX its size, the data in
; block_data), GOT_EOT, GOT_CAN or GOT_NONE (nothing came in time, or a
; block arrived damaged and the rest was thrown away).
recv_block:
        mov     cx, [answer_ticks]
        call    get_byte
        jc      .none
        mov     dx, 128
        cmp     al, SOH
        je      .block
        mov     dx, 1024
        cmp     al, STX
        je      .block
        cmp     al, EOT
        je      .eot
        cmp     al, CAN
        jne     .damaged
        mov     cx, CHAR_TICKS
        call    get_byte
        jc      .none
        cmp     al, CAN
        jne     .damaged
        mov     al, GOT_CAN
        ret
.eot:   mov     al, GOT_EOT
        ret
.block: mov     cx, CHAR_TICKS
        call    get_byte
        jc      .none
        mov     bl, al
        call    get_byte
        jc      .none
        not     al
        cmp     al, bl
        jne     .damaged
        mov     byte [block_guard], 0   ; a name in it ends by the block's end
        mov     di, block_data
        push    dx
.data:  mov     cx, CHAR_TICKS
        call    get_byte
        jc      .short
        stosb
        dec     dx
        jnz     .data
        pop     dx
        mov     cx, CHAR_TICKS
        call    get_byte
        jc      .none
        mov     bh, al
        call    get_byte
        jc      .none
        mov     ah, bh
        push    ax
        push    dx
        mov     cx, dx
        mov     si, block_data
        call    crc16
        pop     dx
        pop     cx
        cmp     ax, cx
        jne     .damaged
        mov     cx, dx
        mov     al, GOT_BLOCK
        ret
.short: pop     dx
.none:  mov     al, GOT_NONE
        ret
.damaged:
        call    purge
        jmp     .none

; ---- Sending -------------------------------------------------------------

; SX: the one name, XMODEM.
send_single:
        mov     si, [names]
        call    open_for_send
        jc      file_error
        call    wait_request
        jc      transfer_failed
        call    send_data
        jc      transfer_failed
        call    file_done
        xor     al, al
        ret

; SB: every file of every name, then the empty block 0 that ends the batch.
send_batch:
        xor     bp, bp
.name:  cmp     bp, [name_count]
        jae     .end
        mov     bx, bp
        shl     bx, 1
        mov     si, [names + bx]
        call    find_first
        jc      file_error
.file:  mov     si, path
        call    open_for_send
        jc      file_error
        call    wait_request
        jc      transfer_failed
        call    header_block
        xor     bl, bl
        mov     cx, 128
        call    send_block
        jc      transfer_failed
        call    wait_request
        jc      transfer_failed
        call    send_data
        jc      transfer_failed
        call    file_done
        mov     ah, 4Fh                 ; find next, in our DTA
        int     21h
        jc      .next
        call    found_path
        jmp     .file
.next:  inc     bp
        jmp     .name
.end:   call    wait_request
        jc      transfer_failed
        mov     di, block_data
        mov     cx, 128
        xor     al, al
        rep     stosb
        xor     bl, bl
        mov     cx, 128
        call    send_block
        jc      transfer_failed
        xor     al, al
        ret

file_error:
        mov     al, 2
        ret
transfer_failed:
        mov     al, 3
        ret

; Opens the file named at SI; its size into file_size and its name
; without the directory into file_name. Carry set if it cannot be read.
open_for_send:
        mov     dx, si
        mov     ax, 3D00h
        int     21h
        jc      .done
        mov     [handle], ax
        mov     bx, ax
        mov     ax, 4202h
        xor     cx, cx
        xor     dx, dx
        int     21h
        jc      .done
        mov     [file_size], ax
        mov     [file_size + 2], dx
        mov     ax, 4200h
        xor     cx, cx
        xor     dx, dx
        int     21h
        jc      .done
        call    keep_name
        mov     dword [file_bytes], 0
        clc
.done:  ret

; SI past the directory and drive of the name at SI.
base_name:
        mov     bx, si
.scan:  lodsb
        or      al, al
        jz      .end
        cmp     al, '\'
        je      .part
        cmp     al, '/'
        je      .part
        cmp     al, ':'
        jne     .scan
.part:  mov     bx, si
        jmp     .scan
.end:   mov     si, bx
        ret

; The first file the name at SI matches, as a path (the name's directory
; part and the file found) in path; carry set when none does.
find_first:
        mov     [pattern], si
        mov     ah, 1Ah
        mov     dx, dta
        int     21h
        mov     dx, si
        mov     ah, 4Eh
        xor     cx, cx                  ; plain files only
        int     21h
        jc      .done
        call    found_path
        clc
.done:  ret

; path := the directory part of pattern, then the DTA's name.
found_path:
        mov     si, [pattern]
        push    si
        call    base_name
        pop     ax
        mov     cx, si
        sub     cx, ax                  ; the directory part's length
        mov     si, ax
        mov     di, path
        cmp     cx, 64
        ja      .cut
        rep     movsb
.cut:   mov     si, dta + 1Eh
.name:  lodsb
        stosb
        or      al, al
        jnz     .name
        ret

; Block 0 of YMODEM into block_data: the name, a NUL, the length in
; decimal and " 0" (the date is unknown: the receiver gives it its own),
; zeros to the end.
header_block:
        mov     di, block_data
        mov     cx, 128
        xor     al, al
        rep     stosb
        mov     si, file_name
        mov     di, block_data
.name:  lodsb
        stosb
        or      al, al
        jnz     .name
        mov     eax, [file_size]
        call    decimal
        mov     word [di - 1], " 0"     ; over the NUL; zeros follow
        ret

; The file's data in blocks 1, 2, ...: 1K blocks, a 128-byte one when no
; more than 128 bytes are left, the last padded with 1Ah; then EOT until
; the receiver takes it. Carry set when the receiver gives up.
send_data:
        mov     bl, 1
.block: push    bx
        mov     ah, 3Fh
        mov     bx, [handle]
        mov     cx, 1024
        mov     dx, block_data
        int     21h
        pop     bx
        jc      .fail
        or      ax, ax
        jz      .eot
        movzx   eax, ax
        add     [file_bytes], eax
        mov     cx, 128
        cmp     ax, cx
        jbe     .pad
        mov     cx, 1024
.pad:   mov     di, block_data
        add     di, ax
        push    cx
        sub     cx, ax
        mov     al, PAD
        rep     stosb
        pop     cx
        call    send_block
        jc      .fail
        inc     bl
        jmp     .block
.eot:   mov     byte [tries], TRIES
.again: mov     al, EOT
        call    put_byte
        mov     cx, EOT_TICKS
        call    wait_answer_within
        jc      .fail
        cmp     al, ACK
        je      .done
        dec     byte [tries]
        jnz     .again
.fail:  stc
        ret
.done:  clc
        ret

; ---- Receiving -----------------------------------------------------------

; RX: the one name, XMODEM.
receive_single:
        mov     si, [names]
        call    create_file
        jc      file_error
        mov     dword [file_left], 0FFFFFFFFh
        mov     al, 'C'
        call    receive_data
        jc      .failed
        call    file_done
        xor     al, al
        ret
.failed:
        call    close_file
        jmp     transfer_failed

; RB: files, each announced by a block 0, until an empty block 0.
receive_batch:
.file:  mov     byte [tries], TRIES
.ask:   mov     al, 'C'
        call    put_byte
        call    recv_block
        cmp     al, GOT_CAN
        je      transfer_failed
        cmp     al, GOT_EOT
        jne     .block
        mov     al, ACK                 ; the last file's EOT again
        call    put_byte
        jmp     .retry
.block: cmp     al, GOT_BLOCK
        jne     .retry
        or      bl, bl
        jz      .header
.retry: dec     byte [tries]
        jnz     .ask
        jmp     transfer_failed
.header:
        cmp     byte [block_data], 0
        je      .end
        call    header_name
        jc      .refuse
        mov     si, path
        call    create_file
        jc      .refuse
        mov     al, ACK
        call    put_byte
        mov     al, 'C'
        call    receive_data
        jc      .failed
        call    file_done
        jmp     .file
.end:   mov     al, ACK
        call    put_byte
        xor     al, al
        ret
.failed:
        call    close_file
        jmp     transfer_failed
.refuse:
        mov     al, 2
        ret

; From block 0: the name's last part into path and the length into
; file_left (no length: unlimited); carry set for a name DOS cannot take.
header_name:
        mov     si, block_data
        call    base_name
        mov     di, path
        mov     cx, 13
.copy:  lodsb
        stosb
        or      al, al
        jz      .length
        loop    .copy
        stc                             ; longer than 8.3 allows
        ret
.length:
        cmp     byte [path], 0
        je      .bad
        mov     dword [file_left], 0FFFFFFFFh
        cmp     byte [si], '0'
        jb      .ok
        cmp     byte [si], '9'
        ja      .ok
        xor     eax, eax
        xor     ecx, ecx
.digit: mov     cl, [si]
        sub     cl, '0'
        cmp     cl, 9
        ja      .have
        imul    eax, eax, 10
        add     eax, ecx
        inc     si
        jmp     .digit
.have:  mov     [file_left], eax
.ok:    clc
        ret
.bad:   stc
        ret

; Creates (or empties) the file named at SI; carry set if DOS refuses.
create_file:
        mov     dx, si
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      .done
        mov     [handle], ax
        mov     dword [file_bytes], 0
        call    keep_name
        clc
.done:  ret

; file_name := the name at SI without its directory, cut to fit.
keep_name:
        call    base_name
        mov     di, file_name
        mov     cx, NAME_MAX
.copy:  lodsb
        stosb
        or      al, al
        jz      .done
        loop    .copy
        mov     byte [di], 0
.done:  ret

; Blocks 1, 2, ... into the file until EOT, AL the first request ('C' or
; NAK); at most file_left bytes are written. Carry set on failure.
receive_data:
        mov     byte [expected], 1
        mov     byte [tries], TRIES
.ask:   call    put_byte
        call    recv_block
        cmp     al, GOT_EOT
        je      .eot
        cmp     al, GOT_CAN
        je      .fail
        cmp     al, GOT_BLOCK
        jne     .retry
        cmp     bl, [expected]
        je      .new
        inc     bl
        cmp     bl, [expected]
        jne     .fail                   ; out of step: no way back
        mov     al, ACK                 ; the one before again: our ACK was lost
        jmp     .ask
.new:   call    write_block
        jc      .fail
        inc     byte [expected]
        mov     byte [tries], TRIES
        mov     al, ACK
        jmp     .ask
.retry: dec     byte [tries]
        jz      .fail
        mov     al, NAK
        cmp     byte [expected], 1
        jne     .ask
        mov     al, 'C'                 ; nothing yet: ask again
        jmp     .ask
.eot:   mov     al, ACK
        call    put_byte
        clc
        ret
.fail:  stc
        ret

; CX bytes of block_data to the file, no more than file_left of them;
; carry set if DOS does not write them all.
write_block:
        movzx   eax, cx
        cmp     eax, [file_left]
        jbe     .write
        mov     eax, [file_left]
.write: sub     [file_left], eax
        add     [file_bytes], eax
        mov     cx, ax
        jcxz    .done                   ; (a write of 0 bytes would truncate)
        mov     ah, 40h
        mov     bx, [handle]
        mov     dx, block_data
        int     21h
        jc      .done
        cmp     ax, cx
        jne     .short
        clc
.done:  ret
.short: stc
        ret

; ---- Files done, the report ----------------------------------------------

; Closes the file, counts it and says so.
file_done:
        call    close_file
        inc     word [file_count]
        mov     eax, [file_bytes]
        add     [total_bytes], eax
        mov     si, sent_text
        cmp     byte [mode], 'R'
        je      .received
        cmp     byte [mode], 'r'
        jne     .say
.received:
        mov     si, received_text
.say:   call    print
        mov     si, file_name
        call    print
        mov     di, line
        mov     eax, [file_bytes]
        call    decimal
        mov     si, bytes_text
        call    print
        mov     si, line
        call    print
        mov     si, bytes_end_text
        call    print
        ret

close_file:
        mov     ah, 3Eh
        mov     bx, [handle]
        int     21h
        ret

; The report's line: "exit N files F bytes B", CR LF.
write_report:
        mov     dx, [report_name]
        or      dx, dx
        jz      .none
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      .none
        mov     bx, ax
        mov     di, line
        mov     si, exit_text
        call    append
        movzx   eax, byte [result]
        call    decimal
        dec     di
        mov     si, files_text
        call    append
        movzx   eax, word [file_count]
        call    decimal
        dec     di
        mov     si, total_text
        call    append
        mov     eax, [total_bytes]
        call    decimal
        dec     di
        mov     si, crlf
        call    append
        mov     cx, di
        mov     dx, line
        sub     cx, dx
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
.none:  ret

; The text at SI, without its NUL, to DI.
append: lodsb
        or      al, al
        jz      .end
        stosb
        jmp     append
.end:   ret

; EAX in decimal at DI, with a NUL; DI past the NUL.
decimal:
        mov     ecx, 10
        xor     dx, dx
        push    dx                      ; the end mark
.div:   xor     edx, edx
        div     ecx
        add     dl, '0'
        push    dx
        or      eax, eax
        jnz     .div
.out:   pop     ax
        stosb
        or      al, al
        jnz     .out
        ret

; The text at SI to standard output.
print:  mov     dx, si
        xor     cx, cx
.len:   lodsb
        or      al, al
        jz      .write
        inc     cx
        jmp     .len
.write: mov     ah, 40h
        mov     bx, 1
        int     21h
        ret

; ---- Data ----------------------------------------------------------------

port_base       dw      3F8h
vector          db      0Ch
irq_bit         db      10h
divisor         dw      0
line_control_value db   03h
answer_ticks    dw      3 * 18
have_port       db      0
mode            db      0               ; 'S' SX, 's' SB, 'R' RX, 'r' RB
result          db      0
report_name     dw      0
name_count      dw      0
file_count      dw      0
total_bytes     dd      0

usage_text      db      "usage: XMDRV SX|RX|SB|RB -cN -bBAUD [-lDPS] [-tSECS] [-rFILE] [NAME ...]"
                db      13, 10, "$"
sent_text       db      "XMDRV: sent ", 0
received_text   db      "XMDRV: received ", 0
bytes_text      db      ", ", 0
bytes_end_text  db      " bytes", 13, 10, 0
exit_text       db      "exit ", 0
files_text      db      " files ", 0
total_text      db      " bytes ", 0
crlf            db      13, 10, 0
result_texts    dw      done_text, usage_said, file_text, failed_text
done_text       db      "XMDRV: done", 13, 10, 0
usage_said      db      0
file_text       db      "XMDRV: a file could not be opened, read or written", 13, 10, 0
failed_text     db      "XMDRV: the transfer failed", 13, 10, 0

        section .bss
names           resw    MAX_NAMES
handle          resw    1
tries           resb    1
wait_ticks      resw    1
expected        resb    1
file_size       resd    1
file_bytes      resd    1
file_left       resd    1
pattern         resw    1
file_name       resb    80
path            resb    80
line            resb    80
dta             resb    128
tail_end        resw    1
block_data      resb    1024
block_guard     resb    1

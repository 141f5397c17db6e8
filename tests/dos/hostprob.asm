; HOSTPROB.COM [2]: the host's entries as a driver reaches them. PROBE.OUT:
; the vector of the port named by the tail's digit (offset, segment), the
; 48 bytes before its target, then for five far calls into the host's
; entries AX and the zero flag (1 set): peek, read, peek, read with the
; script's two keys, and a peek once KEYFEED's script is used up.
        cpu 386
        org 100h
        mov     si, 81h
        mov     al, 0Ch
.find:  cmp     byte [si], 0Dh
        je      .got
        cmp     byte [si], '2'
        je      .com2
        inc     si
        jmp     .find
.com2:  mov     al, 0Bh
.got:   mov     ah, 35h
        int     21h
        mov     [entry], bx
        mov     [entry + 2], es
        push    cs
        pop     es
        cld
        mov     di, buffer
        mov     ax, bx
        stosw
        mov     ax, [entry + 2]
        stosw
        push    ds
        mov     ds, ax
        lea     si, [bx - 48]
        mov     cx, 48
        rep     movsb
        pop     ds
        mov     ax, [entry + 2]
        mov     [read_key + 2], ax
        mov     [peek_key + 2], ax
        mov     ax, bx
        sub     ax, 56
        mov     [read_key], ax
        add     ax, 4
        mov     [peek_key], ax
        xor     ax, ax                  ; ZF set: a key must clear it
        call    far [peek_key]
        call    store
        call    far [read_key]
        call    store
        xor     ax, ax
        call    far [peek_key]
        call    store
        call    far [read_key]
        call    store
        or      al, 1                   ; ZF clear: no key must set it
        call    far [peek_key]
        call    store
        jmp     write
store:  stosw
        setz    al
        stosb
        ret
entry    dd 0
read_key dd 0
peek_key dd 0
write:
%include "probe_out.inc"

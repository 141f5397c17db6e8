; ALIAS.COM L: says on QEMU's debug console that the boot is over ("B"),
; then makes drive Y: another name for drive L:, as SUBST would, by copying
; L:'s entry of DOS's current directory structure over Y:'s and marking it
; substituted. The FreeDOS world's runner disk is the last hard disk,
; whose letter depends on how many disks a run has.
cds_size equ 58h
        org 100h
        mov     al, 'B'
        out     0E9h, al
        mov     al, [82h]
        and     al, 0DFh
        sub     al, 'A'
        mov     dl, cds_size
        mul     dl
        mov     si, ax
        mov     ah, 52h                 ; DOS's list of lists
        int     21h
        lds     bx, [es:bx+16h]         ; the current directory structure
        add     si, bx
        push    ds
        pop     es
        lea     di, [bx+24*cds_size]    ; Y:'s entry
        mov     cx, cds_size
        cld
        rep     movsb
        or      byte [es:bx+24*cds_size+44h], 10h   ; substituted
        push    cs
        pop     ds
        mov     ax, 4C00h
        int     21h

; TOOLARGE.EXE: an .EXE of one paragraph of code whose header asks for
; F000h paragraphs more (960 KiB: FreeDOS adds FFFFh to the image's size
; in 16 bits, and would load it into the little that sum comes to).
        db      "MZ"
        dw      (32 + 16) % 512         ; bytes in the last page
        dw      1                       ; pages
        dw      0                       ; relocations
        dw      2                       ; header paragraphs
        dw      0F000h                  ; least memory beyond the image
        dw      0FFFFh                  ; most
        dw      0, 100h                 ; SS:SP
        dw      0                       ; checksum
        dw      0, 0                    ; CS:IP
        dw      1Ch                     ; the relocations' table
        dw      0                       ; overlay
        times 32 - ($ - $$) db 0
        mov     ax, 4C00h
        int     21h
        times 48 - ($ - $$) db 0

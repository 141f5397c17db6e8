/* BRINDEXT.COM: one 64 KiB segment, the PSP at 0, the image from 100h,
   then .bss and the 4 KiB stack. Linked to ELF so that --gc-sections works,
   then flattened with objcopy. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.*) *(.ctors .ctors.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    .stack (NOLOAD) : ALIGN(16) {
        . += 4096;
    }
    __stack_top = .;
    __resident_paragraphs = (__stack_top + 15) / 16;

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "static constructors are never run: make the data constant")
/* Below 64 KiB with room to spare: ESP's high half must stay 0. */
ASSERT(__stack_top <= 0xFFF0, "code, data, .bss and stack exceed the 64 KiB segment")

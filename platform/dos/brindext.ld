/* BRINDEXT.COM: one 64 KiB segment, the PSP at 0, then from 100h:

     the resident core   what runs from the driver's start to the program's
                         end, with its own stack; the block shrinks to it
     the environment     1 KiB of room for its copy, which the block keeps
     one paragraph       DOS's arena header of the memory freed above them
     the main stack      4 KiB; the part below its live frames is what a
                         failed load may write into without harm
     code, data, .bss    the rest of the program

   In the file the code and data follow the core's code and data; start.S,
   the first of that code, moves them up past the two stacks. Linked to ELF
   so that --gc-sections works, then flattened with objcopy. check_core.py
   fails the build when the core refers to anything above its end. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

CORE_STACK_SIZE = 416;
ENVIRONMENT_ROOM = 1024;

SECTIONS
{
    . = 0x100;
    .core : {
        KEEP(*(.text.entry))
        __entry_end = .;
        *(.core.text .core.text.*)
        *(.core.rodata .core.rodata.*)
        /* platform::core_routine's records, kept so that check_core.py
           sees each routine handed to the core: gcc ignores a section
           attribute on a template's instance and gives it a section of its
           own (-fdata-sections), named after it. */
        KEEP(*(.*._ZN8platform17CoreRoutineRecord*))
        *(.core.data .core.data.*)
        /* The core's stack and data follow: their words stay aligned. */
        . = ALIGN(4);
    }
    .core_bss (NOLOAD) : {
        __core_bss_start = .;
        __core_stack_bottom = .;
        . += CORE_STACK_SIZE;
        __core_stack_top = .;
        *(.bss.core .bss.core.*)
        . = ALIGN(16);
        __core_end = .;
    }
    __core_paragraphs = __core_end / 16;

    /* A copy of the environment (start-up moves it here when it fits),
       kept with the core while a child runs. */
    .environment (NOLOAD) : {
        __environment_room = .;
        . += ENVIRONMENT_ROOM;
    }
    __environment_room_paragraphs = ENVIRONMENT_ROOM / 16;
    __environment_room_segment = __environment_room / 16;  /* from the PSP's */

    .stack (NOLOAD) : ALIGN(16) {
        . += 16;
        __stack_bottom = .;
        . += 4096;
        __stack_top = .;
    }
    .text : AT(LOADADDR(.core) + SIZEOF(.core)) ALIGN(16) {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    __start_load = LOADADDR(.text);
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.*) *(.ctors .ctors.*) }
    /* For start.S: the code and data as loaded and as linked (last bytes),
       and what lies below them once they have moved. */
    __image_bytes = LOADADDR(.data) + SIZEOF(.data) - LOADADDR(.text);
    __image_load_last = LOADADDR(.text) + __image_bytes - 1;
    __image_last = ADDR(.text) + __image_bytes - 1;
    __vacated_bytes = ADDR(.text) - __core_bss_start;
    /* The start-up's line for an old processor, where it lies before the move. */
    __old_processor_text_loaded = old_processor_text - (ADDR(.text) - LOADADDR(.text));
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    __resident_paragraphs = (__bss_end + 15) / 16;

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

/* An empty .data (a small test program) has no place to agree on. */
ASSERT(SIZEOF(.data) == 0 || ADDR(.data) - LOADADDR(.data) == ADDR(.text) - LOADADDR(.text),
       "code and data must move as one")
/* The start-up runs where it was loaded until the move, which writes from
   the code's linked place up. */
ASSERT(start_up_bytes <= __vacated_bytes, "the move would overwrite the start-up")
ASSERT(SIZEOF(.init_array) == 0, "static constructors are never run: make the data constant")
/* Below 64 KiB with room to spare: ESP's high half must stay 0. */
ASSERT(__bss_end <= 0xFFF0, "code, data, .bss and stack exceed the 64 KiB segment")

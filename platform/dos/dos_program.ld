/* A "tiny" DOS program in an MZ file.
 *
 * CS = DS = ES = SS = the PSP: the image is laid out as a .COM file would be
 * (code at offset 100h), preceded by a 32-byte MZ header without relocations
 * whose CS and SS of FFF0h point back at the PSP. Behind the image come the
 * bss and the stack (__stack_size, given on the command line). MINALLOC and
 * MAXALLOC are the same, so the program owns exactly PSP + image + bss + stack
 * and leaves the rest of memory to the programs it starts.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The program segment prefix: command tail at 80h, environment at 2Ch. */
DosPsp = 0;

SECTIONS
{
    .header 0x100 - 0x20 : {
        SHORT(0x5A4D)                          /* "MZ" */
        SHORT(__file_size % 512)               /* bytes in the last page */
        SHORT((__file_size + 511) / 512)       /* 512-byte pages */
        SHORT(0)                               /* relocations */
        SHORT(2)                               /* header paragraphs */
        SHORT(__extra_paragraphs)              /* MINALLOC */
        SHORT(__extra_paragraphs)              /* MAXALLOC */
        SHORT(0xFFF0)                          /* SS: the PSP */
        SHORT(__stack_top)                     /* SP */
        SHORT(0)                               /* checksum */
        SHORT(0x100)                           /* IP */
        SHORT(0xFFF0)                          /* CS: the PSP */
        SHORT(0x1C)                            /* relocation table */
        SHORT(0)                               /* overlay */
        LONG(0)
    }

    .text 0x100 : {
        KEEP(*(.text.dos_start))
        *(.text.unlikely .text.unlikely.*)
        *(.text.startup .text.startup.*)
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .init_array ALIGN(4) : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : {
        *(.data .data.*)
    }
    __image_end = .;

    .bss (NOLOAD) : {
        . = ALIGN(4);
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }

    __stack_top = ALIGN(ALIGN(__bss_end, 16) + __stack_size, 16);
    __file_size = 0x20 + __image_end - 0x100;
    /* What DOS must add to the load image, which it counts in whole paragraphs. */
    __extra_paragraphs = (__stack_top - 0x100) / 16 - (__image_end - 0x100 + 15) / 16;

    /DISCARD/ : {
        *(.note*) *(.comment) *(.eh_frame*) *(.got*) *(.igot*) *(.iplt) *(.rel.*)
        *(.gnu.hash) *(.hash) *(.dynsym) *(.dynstr) *(.dynamic) *(.interp)
    }
}

ASSERT(DEFINED(__stack_size), "the stack size (--defsym=__stack_size=N) is missing")
ASSERT(__stack_size >= 1024, "a stack below 1 KB cannot hold the runtime's own frames")
ASSERT(__stack_top <= 0xFFF0, "code, data, bss and stack do not fit in one 64 KB segment")

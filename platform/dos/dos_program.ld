/* A "tiny" DOS program in an MZ file.
 *
 * CS = DS = ES = SS = the PSP: the image is laid out as a .COM file would be
 * (code from offset 100h, the entry where the header's IP says), preceded by
 * a 32-byte MZ header without relocations whose CS and SS of FFF0h point
 * back at the PSP. Behind the image come the bss and the stack
 * (__stack_size, given on the command line).
 *
 * The start-up code (platform/sections.h: STARTUP_ONLY, the static
 * constructors and their table) comes last: it is loaded right behind the
 * data, and dos_start.S moves it behind the stack before it clears the bss
 * (the two places may overlap: the bss and the stack can be smaller than it).
 * So the memory block of a program is
 *
 *     PSP | code, data | bss | stack | start-up code
 *
 * and a program that releases its start-up code (__release_startup defined)
 * cuts its block back to the top of the stack, __resident_paragraphs, before
 * it starts another program. One that swaps (dos_swap_stub.S) has its stub
 * first, right behind the PSP, and while its child runs keeps only
 *
 *     PSP | stub
 *
 * with everything from __swap_image_start to the top of the stack swapped
 * out. MINALLOC and MAXALLOC are the same, so the program owns exactly its
 * block and leaves the rest of memory to the programs it starts.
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
        SHORT(__startup_end - 2)               /* SP: above all, until dos_start.S sets it */
        SHORT(0)                               /* checksum */
        SHORT(_start)                          /* IP */
        SHORT(0xFFF0)                          /* CS: the PSP */
        SHORT(0x1C)                            /* relocation table */
        SHORT(0)                               /* overlay */
        LONG(0)
    }

    /* The only code that may call start-up code: the entry and ProgramMain,
     * which calls the program's start-up stages before anything else. */
    .entry 0x100 : {
        /* What stays while a swapping program's child runs (dos_swap_stub.S);
         * the image behind it is swapped out. Programs that do not swap
         * leave it out. */
        __swap_stub_start = .;
        *(.swap_stub .swap_stub.*)
        __swap_stub_end = .;
        . = ALIGN(16);
        __swap_image_start = .;
        KEEP(*(.text.dos_start))
        *(.text._Z11ProgramMainv)
        __entry_end = .;
    }

    /* Listed before .text, whose .text.* would take its input sections;
     * placed behind the stack, loaded behind the data. */
    .startup __stack_top : AT(__startup_load) {
        __startup_start = .;
        *(.text.startup .text.startup.*)
        /* Their text; a resident function that shares a literal with them
         * makes the DOS build refuse the link (cmake/check_dos_program.py). */
        *(.rodata.startup.* .rodata._GLOBAL__sub_I_*)
        /* Data that only start-up code uses (STARTUP_DATA). */
        *(.data.startup.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        __startup_end = ALIGN(16);
    }

    /* On demand (platform/sections.h): at the bottom of the stack, stored
     * in the file behind the load image, where DOS does not load it. */
    .ondemand ALIGN(__bss_end, 16) : AT(__image_end) {
        __ondemand_start = .;
        *(.text.ondemand .text.ondemand.* .rodata.ondemand.*)
        __ondemand_end = .;
    }

    .text ADDR(.entry) + SIZEOF(.entry) : AT(ADDR(.entry) + SIZEOF(.entry)) {
        *(.text.unlikely .text.unlikely.*)
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .data : {
        *(.data .data.*)
    }
    __startup_load = .;
    __image_end = __startup_load + SIZEOF(.startup);

    .bss __startup_load (NOLOAD) : {
        . = ALIGN(4);
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }

    __stack_bottom = ALIGN(__bss_end, 16);
    __stack_top = ALIGN(__stack_bottom + __stack_size, 16);
    __file_size = 0x20 + __image_end - 0x100;
    /* What DOS must add to the load image, which it counts in whole paragraphs. */
    __extra_paragraphs = (__startup_end - 0x100) / 16 - (__image_end - 0x100 + 15) / 16;
    __resident_paragraphs = DEFINED(__release_startup) ? __stack_top / 16 : 0;
    /* The swapped image: from behind the stub to the top of the stack. */
    __swap_stub_paragraphs = __swap_image_start / 16;
    __swap_image_paragraphs = __stack_top / 16;
    __swap_image_bytes = __stack_top - __swap_image_start;
    __swap_image_dwords = __swap_image_bytes / 4;
    __ondemand_bytes = __ondemand_end - __ondemand_start;
    /* Where it lies in the file: its load address, aligned, behind the image. */
    __ondemand_file_offset = 0x20 + LOADADDR(.ondemand) - 0x100;

    /DISCARD/ : {
        *(.note*) *(.comment) *(.eh_frame*) *(.got*) *(.igot*) *(.iplt) *(.rel.*)
        *(.gnu.hash) *(.hash) *(.dynsym) *(.dynstr) *(.dynamic) *(.interp)
    }
}

ASSERT(DEFINED(__stack_size), "the stack size (--defsym=__stack_size=N) is missing")
ASSERT(__stack_size >= 1024, "a stack below 1 KB cannot hold the runtime's own frames")
ASSERT(__stack_top <= 0xFFF0, "code, data, bss and stack do not fit in one 64 KB segment")
ASSERT(__startup_end <= 0x10000, "the start-up code does not fit behind the stack in one 64 KB segment")
/* The start-up code is gone once the image has been swapped in again. */
ASSERT(__swap_stub_end == __swap_stub_start || DEFINED(__release_startup), "a program that swaps must release its start-up code")
/* The swap stub notes the vector table at the bottom of the stack
 * (dos_swap_stub.S), which its calls must not reach. */
ASSERT(__swap_stub_end == __swap_stub_start || __stack_size >= 8 * 1024, "a program that swaps needs a stack of 8 KB at least")
/* The code read in on demand runs on a stack of its own (RunOnStack); only
 * the few frames that led there stay on ours, above it, and RunOnStack
 * never returns to them. */
ASSERT(__ondemand_end == __ondemand_start || __ondemand_end + 256 <= __stack_top, "the on-demand code leaves the frames that call it less than 256 bytes of stack")

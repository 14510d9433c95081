/* Program entry. DOS jumps here with CS = DS = ES = SS = our PSP (the MZ
 * header's CS and SS of FFF0h). Everything else runs in C++: this only makes
 * the machine fit for it.
 */
    .code16
    .section .note.GNU-stack, "", @progbits

    .section .text.dos_start, "ax", @progbits
    .globl _start
    .type _start, @function
_start:
    cld
    /* DOS set SP from the header already; the upper half of ESP is another
     * matter, and GCC addresses the stack through ESP. */
    movl $__stack_top, %esp
    /* The start-up code was loaded behind the data, where the bss and the
     * stack go: move it behind the stack (dos_program.ld), the two places
     * do not overlap. No interrupt may push onto the stack meanwhile. */
    cli
    movw $__startup_load, %si
    movw $__startup_start, %di
    movw $__startup_end, %cx
    subw %di, %cx
    rep movsb
    sti
    /* DOS does not clear the bss. The stack is cleared with it, so that how
     * deep it went shows in memory afterwards (scripts/bench_memory.sh);
     * nothing is on it yet. */
    movw $__bss_start, %di
    movw $__stack_top, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb
    calll DosRuntimeStart
    calll _Z11ProgramMainv
    /* Returning from ProgramMain ends the program with code 0. */
    movw $0x4C00, %ax
    int $0x21
    .size _start, . - _start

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
    /* The start-up code was loaded behind the data, where the bss and the
     * stack go: it moves behind the stack (dos_program.ld). The two places
     * may overlap, so it is copied from its end down. DOS set SP from the
     * header to the top of the block, above both; no interrupt may push
     * anywhere else meanwhile. */
    cli
    movw $__startup_end, %cx
    subw $__startup_start, %cx
    movw $__startup_load - 1, %si
    addw %cx, %si
    movw $__startup_end - 1, %di
    std
    rep movsb
    cld
    /* The upper half of ESP is another matter too: GCC addresses the stack
     * through ESP. */
    movl $__stack_top, %esp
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

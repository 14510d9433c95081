/* The stand-in's resident INT 21h hook ("interrupt", standin_end.h). It stays
 * in memory after a resident end and waits until the parent has put INT 24h
 * elsewhere than it was when the stand-in ended; at the parent's next DOS
 * call it raises a Ctrl-Break (INT 23h) and a critical error (INT 24h, drive
 * A: not ready) first, as DOS would, records the handler's answer (AL) as
 * the one byte of C:\_INTR.TXT, and carries on with the call. Once.
 */
    .code16
    .section .note.GNU-stack, "", @progbits

    /* Code and its variables share the section; real mode lets code write
     * through CS, and the flags only steer the link, which takes .text.* as code. */
    .section .text.StandinHook21, "ax", @progbits
    .globl StandinHook21, StandinOld21, StandinEnd24
StandinHook21:
    cmpb $0, %cs:fired
    jne 9f
    pushw %ax
    pushw %es
    xorw %ax, %ax
    movw %ax, %es
    movw %es:0x24 * 4, %ax
    cmpw %ax, %cs:StandinEnd24
    je 8f
    movb $1, %cs:fired
    popw %es
    popw %ax
    pushal
    pushw %ds
    pushw %es
    int $0x23
    movw $0x0002, %di           /* drive not ready */
    movw $0x0000, %ax           /* a read of drive A: */
    int $0x24
    movb %al, %cs:answer
    /* Not inside DOS yet: we may call it (this hook only passes it on now). */
    movw %cs, %ax
    movw %ax, %ds
    movb $0x3C, %ah
    xorw %cx, %cx
    movw $record, %dx
    int $0x21
    jc 7f
    movw %ax, %bx
    movb $0x40, %ah
    movw $1, %cx
    movw $answer, %dx
    int $0x21
    movb $0x3E, %ah
    int $0x21
7:  popw %es
    popw %ds
    popal
    jmp 9f
8:  popw %es
    popw %ax
9:  ljmpw *%cs:StandinOld21

    .balign 2
StandinOld21:   .word 0, 0
StandinEnd24:   .word 0
fired:          .byte 0
answer:         .byte 0
record:         .asciz "C:\\_INTR.TXT"

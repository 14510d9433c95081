/* The interrupt-call wrappers and the critical-error handler. Everything here
 * runs with CS = DS = SS = our segment, so the variables below can be reached
 * through CS when DS and SS cannot be trusted.
 */
#include "dos_saved_registers.inc"
    .code16
    .section .note.GNU-stack, "", @progbits

/* void DosInterrupt(uint8_t number, DosRegisters* regs), regparm(0).
 * The register record has the layout of the frame built here: PUSHAD order
 * (EDI ESI EBP ESP EBX EDX ECX EAX), GS, FS, ES, DS, EFLAGS: 44 bytes.
 */
    .section .text.DosInterrupt, "ax", @progbits
    .globl DosInterrupt
    .type DosInterrupt, @function
DosInterrupt:
    /* The interrupt number is patched into the INT instruction (CS = DS). */
    movb 4(%esp), %al
    cmpb %al, 3f
    je 1f
    movb %al, 3f
    jmp 1f                      /* let the prefetch queue see the new byte */
1:  pushfl
    pushw %fs
    pushw %gs
    pushal                      /* 40 bytes saved, the arguments now at 44 and 48 */
    movw 48(%esp), %si
    subw $44, %sp
    movw %sp, %di
    movw $11, %cx
    rep movsl
    /* The call starts with our own flags and the carry set, whatever the
     * record says: a service that does nothing (a DOS too old to know it, a
     * missing driver) leaves it set and so reads as a failure, never as a
     * success with stale registers. Interrupts stay enabled. The few services
     * that never touch the carry say so where they are called. */
    pushfl
    popl %eax
    orl $1, %eax
    movw %sp, %bx
    movl %eax, 40(%bx)
    popal
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popfl
    .byte 0xCD                  /* INT */
3:  .byte 0x21
    pushfl
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    pushal
    cld
    movzwl %sp, %esp
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw 92(%esp), %di          /* the record, beyond the 44 + 40 bytes */
    movw %sp, %si
    movw $11, %cx
    rep movsl
    addw $44, %sp
    popal
    popw %gs
    popw %fs
    popfl
    retl
    .size DosInterrupt, . - DosInterrupt

/* uint16_t DosExecCall(const char* path, void* paramBlock), regparm(0).
 * EXEC may come back with any register changed: DOS 2 loses SS:SP, and a
 * child may leave the upper halves of the 32-bit registers and FS or GS as it
 * liked. So every register goes on our stack, and SS:ESP into memory that CS
 * reaches.
 */
    .section .text.DosExecCall, "ax", @progbits
    .globl DosExecCall
    .type DosExecCall, @function
DosExecCall:
    SAVE_ALL_REGISTERS          /* 44 bytes saved, the arguments now at 48 and 52 */
    movw %ss, %cs:execStackSegment
    movl %esp, %cs:execStackPointer
    movw 48(%esp), %dx
    movw 52(%esp), %bx
    movw %ds, %ax
    movw %ax, %es
    movw $0x4B00, %ax
    int $0x21
    cli
    movw %cs:execStackSegment, %ss
    movl %cs:execStackPointer, %esp
    sti
    jc 1f
    xorw %ax, %ax
1:  movw %ax, %cs:execResult
    RESTORE_ALL_REGISTERS
    cld
    movzwl %cs:execResult, %eax
    retl
    .size DosExecCall, . - DosExecCall

/* INT 24h: a disk or device failed. The answer (AL) is "fail" on DOS 3.1 and
 * later, which makes the DOS call return error 83; DosCall turns that into
 * 19 + the error code that DI holds here. DOS before 3.1 knows no "fail", so
 * there the answer is "abort". Nothing else may change: DOS reads the
 * registers back.
 */
    .section .text.DosCriticalHandler, "ax", @progbits
    .globl DosCriticalHandler
    .type DosCriticalHandler, @function
DosCriticalHandler:
    movw %di, %cs:DosCriticalCode
    movb $1, %cs:DosCriticalSeen
    movb %cs:DosCriticalAnswer, %al
    iret
    .size DosCriticalHandler, . - DosCriticalHandler

    .section .data.dos_interrupt, "aw", @progbits
    .globl DosCriticalAnswer, DosCriticalSeen, DosCriticalCode
DosCriticalAnswer:  .byte 3
DosCriticalSeen:    .byte 0
DosCriticalCode:    .word 0
execResult:         .word 0
execStackSegment:   .word 0
    .balign 4
execStackPointer:   .long 0

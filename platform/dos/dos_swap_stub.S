/* The part of a program that stays in memory while the program it starts
 * runs (dos_swap.cpp). The link puts it first, right behind the PSP
 * (dos_program.ld); everything from __swap_image_start to the top of the
 * stack (code, data, bss, stack) is the image that goes to extended memory or
 * to the swap file meanwhile. So this code calls nothing but DOS and the XMS
 * driver, keeps its own variables and runs on its own stack.
 *
 *     PSP | stub: code, data, stack | image ........... | (start-up code)
 *     PSP | stub |  the child's memory ...                       while it runs
 *
 * Only what runs while the image is out lies in the stub (.swap_stub); the
 * way out (SwapRun up to the shrink) and the way back (once the image is
 * whole again) are image code. The child's command tail, its parameter
 * block and its FCB lie in our own PSP, whose tail and FCBs we have read by
 * then; its path lies at the bottom of the stub's stack, which is not used
 * that deep before the EXEC, and not needed after it.
 *
 * The image must come back whole: as long as it went out, with the checksum
 * taken before (ImageSum). Short or changed, it cannot be run, and the stub
 * ends the program with a message instead.
 *
 * While the image is out, INT 23h and INT 24h point here, not into it: the
 * child starts and ends with the vectors as DOS had them, and a Ctrl-Break
 * or a disk error in between lands in handlers that are there.
 *
 * A child that ends without putting back a vector it took over (one aborted
 * before its clean-up) leaves it pointing into memory DOS has just freed,
 * where the image is about to come back: the next timer tick or DOS call
 * would run whatever lands there. The whole vector table is noted in the
 * image before the child starts; the stub keeps a copy of the vectors that
 * the hardware, DOS, the disk and the XMS driver call while it works
 * (keptNumbers). Right after the child, before anything else, every one of
 * those that changed and points into a free block is set back from that
 * copy, and every other vector that points into a free block is parked on an
 * IRET in our PSP, writing the table itself (INT 21h may be one of them);
 * SwapRestored records which. Once the image is back, the parked ones get
 * their value from the whole table (UnparkVectors). Then the stub goes back
 * to the drive and directory of before the child.
 *
 * When the block cannot grow back (the child left something resident behind
 * it), the image goes into another block: the PSP and the stub are copied
 * there first and everything goes on in that segment. The tiny program's
 * code and data are offsets of one segment, so only CS, DS, ES and SS
 * change. The first block stays the program's PSP for DOS (handles, the
 * parent, termination, the parking IRET), cut to the PSP alone; the copy at
 * offset 0 of the new segment is what the program reads as its PSP from then
 * on.
 */
#include "dos_saved_registers.inc"
#include "../swap_exit_codes.h"
    .code16
    .section .note.GNU-stack, "", @progbits

    .globl SwapRun, SwapXms
    .globl SwapMedium, SwapHandle, SwapXmsEntry, SwapCriticalAnswer
    .globl SwapPath, SwapTail, SwapParameters, SwapFcb, SwapExecError, SwapExecStatus
    .globl SwapNoteVectors, SwapRestoreVectors, SwapRestored

/* What the program exits with when it cannot come back. */
    .set ExitNoMemory, SWAP_EXIT_NO_MEMORY
    .set ExitDamaged, SWAP_EXIT_DAMAGED

/* In our PSP, read by the EXEC alone: its parameter block and the blank FCB
 * (where DOS put the FCBs it parsed from our own command line), the command
 * tail (where ours was). Once the child has run, PSP:5Ch is the IRET that
 * parked vectors point at. */
    .set SwapParameters, 0x5C
    .set SwapFcb, 0x6A
    .set SwapTail, 0x80
    .set parkedIret, 0x5C

/* ---- The way out: image code -------------------------------------------- */

    .section .text.swap_run, "ax", @progbits

/* uint16_t SwapRun(), regparm(0) and cdecl. Writes the image out (SwapMedium
 * 1: to the XMS block SwapHandle; 2: to the open file SwapHandle, which is
 * closed afterwards), shrinks the block to the stub, starts SwapPath with
 * SwapParameters (SwapExecError, SwapExecStatus), takes the image back and
 * returns 0. Returns 1 when the image could not be written out or the block
 * not shrunk; nothing else has happened then. Does not return when the
 * image cannot come back: it says why and ends the program.
 */
SwapRun:
    SAVE_ALL_REGISTERS
    movl %esp, savedEsp
    cli
    movw $stubStackTop, %sp
    movzwl %sp, %esp
    sti
    call NoteVectors
    call ImageSum
    movl %edx, imageSum
    /* From here on nothing in the image may change until it is back. */
    call HookVectors

    cmpb $1, SwapMedium
    jne 1f
    movw SwapHandle, %ax
    movw %ax, moveTargetHandle
    xorw %ax, %ax
    movw %ax, moveSourceHandle
    movw $__swap_image_start, moveSourceOffset
    movw %cs, moveSourceOffset + 2
    movw %ax, moveTargetOffset
    movw %ax, moveTargetOffset + 2
    call XmsMove
    jc .Lnot_out
    jmp SwapOut
1:  movw SwapHandle, %bx
    movw $__swap_image_bytes, %cx
    movw $__swap_image_start, %dx
    movb $0x40, %ah
    int $0x21
    jc .Lclose_not_out
    cmpw %cx, %ax
    jne .Lclose_not_out
    movb $0x3E, %ah
    int $0x21
    jc .Lnot_out
    jmp SwapOut

.Lclose_not_out:
    movw SwapHandle, %bx
    movb $0x3E, %ah
    int $0x21
.Lnot_out:
    call UnhookVectors
    movw $1, %ax
    jmp .Lreturn

/* The image is whole again: the parked vectors get their values from it. */
SwapBack:
    call UnparkVectors
    call UnhookVectors
    xorw %ax, %ax
.Lreturn:
    movw %ax, result
    cli
    movw %cs, %ax
    movw %ax, %ss
    movl savedEsp, %esp
    sti
    RESTORE_ALL_REGISTERS
    /* The segment may have moved since DS and ES were saved. */
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    movzwl %cs:result, %eax
    retl

/* The vector table into vectorsAll, the kept ones into keptVectors, where
 * DOS's chain of memory control blocks begins (the word before the list of
 * lists), and the current drive and directory, before the child starts.
 * DS = ES = CS. */
NoteVectors:
    pushw %ds
    xorw %si, %si
    movw %si, %ds
    movw $vectorsAll, %di
    movw $512, %cx
    rep movsw
    popw %ds
    movw $keptNumbers, %bx
    movw $keptVectors, %di
1:  movzbw (%bx), %si
    shlw $2, %si
    addw $vectorsAll, %si
    movsl
    incw %bx
    cmpb $0, (%bx)
    jne 1b
    /* What INT 23h and INT 24h go back to around the child. */
    movw $vectorsAll + 0x23 * 4, %si
    movw $original23, %di
    movsl
    movsl
    pushw %es
    movb $0x52, %ah
    int $0x21
    movw %es:-2(%bx), %ax
    popw %es
    movw %ax, firstBlock
    movl $0, keptRestored
    /* The current drive and directory, "C:\XP". */
    movb $0x19, %ah
    int $0x21
    addb $0x41, %al
    movb %al, startDirectory
    movw $0x5C3A, startDirectory + 1    /* ":\" */
    movb $0x47, %ah
    xorb %dl, %dl
    movw $startDirectory + 3, %si
    int $0x21
    jnc 1f
    movb $0, startDirectory + 3
1:  ret

/* Every vector parked on our IRET gets its value from vectorsAll again.
 * SwapRestored names them and the kept ones set back (keptRestored).
 * DS = ES = CS; uses FS. */
UnparkVectors:
    xorl %eax, %eax
    movw $SwapRestored, %di
    movw $8, %cx
    rep stosl
    xorw %si, %si
    movw %si, %fs
    movl parkedAddress, %edx
1:  cmpl %fs:(%si), %edx
    jne 2f
    movl vectorsAll(%si), %eax
    movl %eax, %fs:(%si)
    movw %si, %bx
    shrw $2, %bx
    btsw %bx, SwapRestored
2:  addw $4, %si
    cmpw $1024, %si
    jb 1b
    xorw %si, %si
3:  btw %si, keptRestored
    jnc 4f
    movzbw keptNumbers(%si), %bx
    btsw %bx, SwapRestored
4:  incw %si
    cmpb $0, keptNumbers(%si)
    jne 3b
    ret

/* void SwapNoteVectors(), void SwapRestoreVectors(): regparm(0) and cdecl,
 * the same around a child started without a swap: NoteVectors before it,
 * RestoreVectors, UnparkVectors and RestoreDirectory after it. */
SwapNoteVectors:
    pushal
    call NoteVectors
    popal
    retl

SwapRestoreVectors:
    pushal
    pushw %fs
    pushw %gs
    call RestoreVectors
    call UnparkVectors
    call RestoreDirectory
    popw %gs
    popw %fs
    popal
    retl

/* uint32_t SwapXms(uint16_t ax, uint16_t dx), regparm(0) and cdecl: calls
 * the XMS driver, returns AX in the low half and DX in the high half. */
SwapXms:
    pushl %ebx
    movw 8(%esp), %ax
    movw 12(%esp), %dx
    lcallw *%cs:SwapXmsEntry
    shll $16, %edx
    movw %ax, %dx
    movl %edx, %eax
    popl %ebx
    retl

/* The vector table as the child found it lies at the bottom of the stack
 * (__stack_bottom, dos_program.ld): from NoteVectors to UnparkVectors the
 * stack is only as deep as the call of SwapRun or of the EXEC without a
 * swap, far from its bottom, and the image takes the table out and back
 * with it. */
    .set vectorsAll, __stack_bottom

    .section .bss.swap_run, "aw", @nobits
    .balign 4
/* Bit N: INT N set back or parked after the child. */
SwapRestored:       .space 32
savedEsp:           .space 4

/* ---- While the image is out: the stub ------------------------------------ */

    .section .swap_stub, "awx", @progbits

/* The image is out: the block shrinks to the stub, the child runs, and the
 * image comes back. DS = ES = CS. */
SwapOut:
    movb $0x4A, %ah
    movw $__swap_stub_paragraphs, %bx
    int $0x21
    jc .Lnot_out

    /* The child gets the vectors as DOS had them. */
    call UnhookVectors
    movl %esp, execEsp
    movw $SwapPath, %dx
    movw $SwapParameters, %bx
    movw $0x4B00, %ax
    int $0x21
    cli
    movw %cs, %bp
    movw %bp, %ss
    movl %cs:execEsp, %esp
    sti
    cld
    movw %bp, %ds
    movw %bp, %es
    pushfw
    pushw %ax
    call RestoreVectors
    call RestoreDirectory
    popw %ax
    popfw
    jc 1f
    xorw %ax, %ax
    movw %ax, SwapExecError
    movb $0x4D, %ah              /* read once: some DOS versions clear it */
    int $0x21
    movw %ax, SwapExecStatus
    jmp 2f
1:  movw %ax, SwapExecError
2:  call HookVectors

    movb $0x4A, %ah
    movw $__swap_image_paragraphs, %bx
    int $0x21
    jnc .Lgrown
    /* Something stays behind our block: another block, the PSP and the stub
     * copied there, and on in that segment. */
    movb $0x48, %ah
    movw $__swap_image_paragraphs, %bx
    int $0x21
    jc .Lno_memory
    movw %cs, %bp
    movw %ax, %es
    xorw %si, %si
    xorw %di, %di
    movw $__swap_image_start, %cx
    rep movsb
    pushw %es
    pushw $.Lmoved
    lretw
.Lmoved:
    movw %cs, %ax
    cli
    movw %ax, %ss
    sti
    movw %ax, %ds
    call HookVectors
    movw %bp, %es                /* the first block keeps only the PSP */
    movb $0x4A, %ah
    movw $0x10, %bx
    int $0x21
    pushw %ds
    popw %es

.Lgrown:
    cmpb $1, SwapMedium
    jne 1f
    movw SwapHandle, %ax
    movw %ax, moveSourceHandle
    xorw %ax, %ax
    movw %ax, moveSourceOffset
    movw %ax, moveSourceOffset + 2
    movw %ax, moveTargetHandle
    movw $__swap_image_start, moveTargetOffset
    movw %cs, moveTargetOffset + 2
    call XmsMove
    pushfw
    call XmsFree
    popfw
    jc .Ldamaged
    jmp 2f
    /* Back in our directory (RestoreDirectory), the swap file's name alone
     * finds it. */
1:  movw $0x3D00, %ax
    movw $SwapName, %dx
    int $0x21
    jc .Ldamaged_delete
    movw %ax, %bx
    movw $__swap_image_bytes, %cx
    movw $__swap_image_start, %dx
    movb $0x3F, %ah
    int $0x21
    jc 3f
    cmpw %cx, %ax                /* short: CF set */
3:  pushfw
    movb $0x3E, %ah
    int $0x21
    call DeleteSwapFile
    popfw
    jc .Ldamaged
2:  call ImageSum
    cmpl imageSum, %edx
    je SwapBack

.Ldamaged:
    movw $damagedText, %dx
    movw $damagedEnd - damagedText, %cx
    movb $ExitDamaged, %bl
    jmp Fail
.Lno_memory:
    cmpb $1, SwapMedium
    jne 1f
    call XmsFree
    jmp 2f
1:  call DeleteSwapFile
2:  movw $noMemoryText, %dx
    movw $noMemoryEnd - noMemoryText, %cx
    movb $ExitNoMemory, %bl
    jmp Fail
.Ldamaged_delete:
    call DeleteSwapFile
    jmp .Ldamaged

/* DX, CX: the message, which the shared keptText completes; BL: the exit
 * code. To the console (standard error), and to standard output as well
 * when that is a file. */
Fail:
    movb %bl, result
    movw $2, %bx
    call WriteMessage
    pushw %dx
    pushw %cx
    movw $0x4400, %ax
    movw $1, %bx
    int $0x21
    popw %cx
    popw %ax
    jc 1f
    testb $0x80, %dl
    jnz 1f
    movw %ax, %dx
    call WriteMessage
1:  movb $0x4C, %ah
    movb result, %al
    int $0x21

/* The message DX, CX and keptText to handle BX; keeps DX and CX. */
WriteMessage:
    pushw %dx
    pushw %cx
    movb $0x40, %ah
    int $0x21
    movw $keptText, %dx
    movw $keptEnd - keptText, %cx
    movb $0x40, %ah
    int $0x21
    popw %cx
    popw %dx
    ret

/* EDX := the checksum of the image: each dword added to the sum rotated by one. */
ImageSum:
    movw $__swap_image_start, %si
    movw $__swap_image_dwords, %cx
    xorl %edx, %edx
1:  lodsl
    roll $1, %edx
    addl %eax, %edx
    loop 1b
    ret

/* The swap file goes whatever attributes the child gave it. */
DeleteSwapFile:
    movw $0x4301, %ax
    xorw %cx, %cx
    movw $SwapName, %dx
    int $0x21
    movb $0x41, %ah
    movw $SwapName, %dx
    int $0x21
    ret

/* Back in the drive and directory of before the child, which may have
 * changed them: nothing of ours may look for its files elsewhere. */
RestoreDirectory:
    movb startDirectory, %dl
    subb $0x41, %dl
    movb $0x0E, %ah
    int $0x21
    movb $0x3B, %ah
    movw $startDirectory, %dx
    int $0x21
    ret

/* After the child: every kept vector that differs from keptVectors and
 * points into a free block gets its old value back (its bit in
 * keptRestored); every other one that points into a free block is parked on
 * the IRET at PSP:5Ch. Calls no one but FreeAddress; DS = CS; uses FS and
 * GS. */
RestoreVectors:
    movb $0xCF, parkedIret       /* IRET */
    movw %cs, parkedAddress + 2
    xorw %si, %si
    movw %si, %fs
    movw $keptNumbers, %bx
    movw $keptVectors, %di
1:  movl %fs:(%si), %eax
    movw %si, %dx
    shrw $2, %dx
    cmpb (%bx), %dl
    jne 3f
    incw %bx                     /* a kept one */
    addw $4, %di
    cmpl -4(%di), %eax
    je 4f
    call FreeAddress
    jnc 4f
    movl -4(%di), %eax
    movl %eax, %fs:(%si)
    movw %bx, %dx
    subw $keptNumbers + 1, %dx
    btsw %dx, keptRestored
    jmp 4f
3:  call FreeAddress
    jnc 4f
    movl parkedAddress, %eax
    movl %eax, %fs:(%si)
4:  addw $4, %si
    cmpw $1024, %si
    jb 1b
    ret

/* CF set when the far address EAX (segment in the high word) lies in a
 * block that no one owns, found by walking DOS's chain of memory control
 * blocks from firstBlock, in paragraphs; a chain that ends or breaks off
 * says no, and so does an address beyond the first megabyte. Keeps BX, SI
 * and DI. */
FreeAddress:
    pushw %bx
    movw %ax, %dx
    shrw $4, %dx
    shrl $16, %eax
    addw %ax, %dx                /* the address's paragraph */
    jc 6f
    movw firstBlock, %cx
3:  movw %cx, %gs
    movb %gs:0, %bl
    cmpb $0x4D, %bl          /* "M": a block, more follow */
    je 4f
    cmpb $0x5A, %bl          /* "Z": the last */
    jne 6f
4:  incw %cx                     /* the block's first paragraph */
    cmpw %cx, %dx
    jb 6f                        /* in this block's header, or below the chain */
    addw %gs:3, %cx              /* behind the block: the next header */
    jc 6f
    cmpw %cx, %dx
    jb 5f
    cmpb $0x5A, %bl          /* "Z": the last */
    jne 3b
    jmp 6f
5:  cmpw $0, %gs:1
    jne 6f
    stc
    jmp 7f
6:  clc
7:  popw %bx
    ret

HookVectors:
    movw $0x2523, %ax
    movw $BreakHandler, %dx
    int $0x21
    movw $0x2524, %ax
    movw $CriticalHandler, %dx
    int $0x21
    ret

UnhookVectors:
    pushw %ds
    movw $0x2523, %ax
    ldsw %cs:original23, %dx
    int $0x21
    movw $0x2524, %ax
    ldsw %cs:original24, %dx
    int $0x21
    popw %ds
    ret

/* The move described at xmsMove; CF set when the driver refuses it. */
XmsMove:
    movb $0x0B, %ah
    movw $xmsMove, %si
    lcallw *SwapXmsEntry
    cmpw $1, %ax
    ret

XmsFree:
    movb $0x0A, %ah
    movw SwapHandle, %dx
    lcallw *SwapXmsEntry
    ret

/* Ctrl-Break while the image is out: nothing to stop, carry on. */
BreakHandler:
    iret

/* A disk error while the image is out: fail the call (ignore it before
 * DOS 3.1); the length and the checksum tell the rest. */
CriticalHandler:
    movb %cs:SwapCriticalAnswer, %al
    iret

noMemoryText:
    .ascii "Error: no memory to load Quorvix back after HydraCom: a program that\r\n"
    .ascii "HydraCom started stays resident."
noMemoryEnd:
damagedText:
    .ascii "Error: Quorvix's memory came back damaged from QVX~SWAP.$$$ or extended\r\n"
    .ascii "memory."
damagedEnd:
keptText:
    .ascii " The received files are kept in HYDTEMP.\r\n"
keptEnd:
/* The vectors that may be called while the stub works: the timer and the
 * other hardware interrupts, the disk (13h, and 40h for floppies), the XMS
 * driver's (15h), the keyboard (16h, 1Bh), the timer's (1Ch), DOS and what
 * DOS calls (21h, 23h, 24h, 28h, 29h for the console, 2Fh); in ascending
 * order, ended by 0. */
keptNumbers:
    .byte 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F
    .byte 0x13, 0x15, 0x16, 0x1B, 0x1C, 0x21, 0x23, 0x24, 0x28, 0x29, 0x2F, 0x40
    .byte 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77
    .byte 0
keptNumbersEnd:

    .balign 4
/* keptNumbers' vectors as the child found them. */
keptVectors:        .space (keptNumbersEnd - keptNumbers - 1) * 4
/* Bit I: keptNumbers[I] set back after the child. */
keptRestored:       .long 0
execEsp:            .long 0
imageSum:           .long 0
SwapXmsEntry:       .word 0, 0
original23:         .word 0, 0
original24:         .word 0, 0
parkedAddress:      .word parkedIret, 0
SwapHandle:         .word 0
SwapExecError:      .word 0
SwapExecStatus:     .word 0
firstBlock:         .word 0
result:             .word 0
xmsMove:
moveLength:         .long __swap_image_bytes
moveSourceHandle:   .word 0
moveSourceOffset:   .word 0, 0
moveTargetHandle:   .word 0
moveTargetOffset:   .word 0, 0
SwapMedium:         .byte 0
SwapCriticalAnswer: .byte 0
    .balign 2
/* Hardware interrupts and resident programs' handlers run on it too. From
 * NoteVectors to RestoreDirectory its bottom holds the child's path and our
 * drive and directory: the stub itself pushes only a few words meanwhile,
 * and it has done with both once it is back in the directory. */
SwapPath:           .space 80
/* Drive, colon, backslash, 64 characters of directory, NUL. */
startDirectory:     .space 68
                    .space 236
stubStackTop:

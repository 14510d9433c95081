// Inside the DOS backend: the one interrupt-call wrapper, far memory and the
// state the start-up code sets up. Only platform/dos/ and DOS test tools
// include this; shared code sees platform.h alone.
//
// Memory model: CS = DS = ES = SS = our PSP, all near pointers are offsets
// into that one segment, and GCC relies on DS = ES = SS and DF = 0 outside an
// asm statement. Every asm that loads another segment register restores it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../sections.h"

// Our own segment (the PSP's).
inline uint16_t OwnSegment() {
    uint16_t segment;
    asm("movw %%ds, %0" : "=r"(segment));
    return segment;
}

// The registers of an interrupt call, in the order the wrapper keeps them on
// its stack (PUSHAD, then GS, FS, ES, DS, EFLAGS). DS and ES start as our own
// segment; EFLAGS is output only (the call starts with the carry set, so that
// a service that does nothing reads as a failure).
struct DosRegisters {
    union { uint32_t edi = 0; uint16_t di; };
    union { uint32_t esi = 0; uint16_t si; };
    union { uint32_t ebp = 0; uint16_t bp; };
    uint32_t unusedEsp = 0;
    union { uint32_t ebx = 0; uint16_t bx; uint8_t bl; };
    union { uint32_t edx = 0; uint16_t dx; uint8_t dl; };
    union { uint32_t ecx = 0; uint16_t cx; uint8_t cl; };
    union { uint32_t eax = 0; uint16_t ax; uint8_t al; };
    uint16_t gs = 0;
    uint16_t fs = 0;
    uint16_t es = OwnSegment();
    uint16_t ds = OwnSegment();
    uint32_t eflags = 0;

    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
    bool Carry() const { return (eflags & 1) != 0; }
};
static_assert(sizeof(DosRegisters) == 44, "the wrapper's stack frame");

// INT Number with Regs loaded; Regs receives the registers and flags after it.
extern "C" __attribute__((regparm(0), cdecl)) void DosInterrupt(uint8_t number, DosRegisters* regs);

// INT 21h; returns 0, or the DOS error number in AX when the carry is set. For
// a service that reports nothing in the carry (AH=08h, 19h, 1Ah, 25h, 35h,
// 4Dh) the carry stays as the wrapper set it: such a caller ignores what this
// returns and reads its answer from Regs. A
// call that failed because the critical-error handler answered "fail" (83)
// returns 19 + the critical error code instead (19 write-protected, 21 drive
// not ready, ...).
uint16_t DosCall(DosRegisters& regs);

// INT 21h AX=4B00h with DS:DX = Path and ES:BX = ParamBlock; returns 0 or the
// DOS error. Every register is kept, also across DOS versions that destroy
// SS:SP or a child that leaves the upper register halves changed.
extern "C" __attribute__((regparm(0), cdecl)) uint16_t DosExecCall(const char* path, void* paramBlock);

// Swaps the interrupt vectors that our run-time support has taken over with
// the ones found at start-up; DosExec and DosExecSwapped do it around the
// program they start.
void SwapVectors();
// DosExec with the vectors as they are (the caller has swapped them).
uint16_t DosExecPlain(const char* path, const char* tail, uint16_t& status);

// The parameter block of EXEC.
struct [[gnu::packed]] ExecParameters {
    uint16_t environment;  // 0: a copy of ours
    uint16_t tailOffset, tailSegment;
    uint16_t fcb1Offset, fcb1Segment;
    uint16_t fcb2Offset, fcb2Segment;
};
static_assert(sizeof(ExecParameters) == 14, "the room SwapParameters has in our PSP (dos_swap_stub.S)");

// The FCB that DOS copies into the child's PSP.
struct BlankFcb {
    uint8_t drive;
    char name[11];
    uint8_t rest[4];
};
static_assert(sizeof(BlankFcb) == 16, "the room SwapFcb has in our PSP (dos_swap_stub.S)");
// No drive, blank names: a child started by us gets it twice.
extern const BlankFcb ExecFcb;

// Parameters for a child with a copy of our environment, CommandTail (as
// BuildCommandTail makes it) and Fcb (a copy of ExecFcb) twice.
void FillExecParameters(ExecParameters& parameters, const uint8_t* commandTail, const BlankFcb* fcb);

// Tail as the child's PSP holds it at 80h: count byte, a blank, at most 126
// characters of Tail up to a CR or NUL, CR when there is room. CommandTail
// holds 128 bytes, as much as DOS copies.
void BuildCommandTail(const char* tail, uint8_t* commandTail);

// The critical-error (INT 24h) handler and what it records.
extern "C" void DosCriticalHandler();
extern "C" uint8_t DosCriticalAnswer;   // 3 "fail" on DOS 3.1 and later, else 2 "abort"
extern "C" uint8_t DosCriticalSeen;     // set by the handler
extern "C" uint16_t DosCriticalCode;    // DI on entry: the error code in the low byte

// The program segment prefix at offset 0 of our segment.
extern "C" uint8_t DosPsp[256];

// ---- Far memory ------------------------------------------------------------

inline uint8_t FarReadByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

inline uint16_t FarReadWord(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

inline void FarWriteWord(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %w1, %%fs:(%2)"
                 :
                 : "r"(segment), "r"(value), "r"(static_cast<uint32_t>(offset))
                 : "memory");
}

// Count bytes from Segment:Offset to our Buffer, and back.
void FarCopyIn(uint16_t segment, uint16_t offset, void* buffer, uint16_t count);
void FarCopyOut(uint16_t segment, uint16_t offset, const void* buffer, uint16_t count);
// Count bytes within one far segment (a text screen scrolls this way);
// the regions may overlap when From lies above To.
void FarMoveWithin(uint16_t segment, uint16_t to, uint16_t from, uint16_t count);

// ---- Start-up of the parts ---------------------------------------------------

STARTUP_ONLY void DosVersionStart();  // notes the DOS version
STARTUP_ONLY void DosVectorsStart();  // takes over INT 24h
STARTUP_ONLY void DosConsoleStart();  // screen, cursor, redirection of handles 0 and 1

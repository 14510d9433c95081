// Starting another program, and the interrupt vectors we take over.
#include "dos_runtime.h"

#include "sections.h"
#include "platform.h"

namespace {

constexpr uint8_t CriticalErrorVector = 0x24;

// The vector found at start-up while ours is installed, and whether it is:
// ours is set with our segment of the moment, which a program that swaps may
// have changed since (dos_swap_stub.S).
uint16_t originalOffset;
uint16_t originalSegment;
bool ownInstalled;

void GetVector(uint8_t number, uint16_t& offset, uint16_t& segment) {
    DosRegisters regs;
    regs.ax = static_cast<uint16_t>(0x3500 | number);
    DosCall(regs);  // no carry result: the vector is in ES:BX
    offset = regs.bx;
    segment = regs.es;
}

void SetVector(uint8_t number, uint16_t offset, uint16_t segment) {
    DosRegisters regs;
    regs.ax = static_cast<uint16_t>(0x2500 | number);
    regs.dx = offset;
    regs.ds = segment;
    DosCall(regs);  // no carry result
}

// Gives DOS back what lies behind our stack (the start-up code, see
// dos_program.ld) when the program releases it; the block then ends at the
// top of the stack.
void ReleaseStartupCode() {
    uint16_t paragraphs;
    asm("movw $__resident_paragraphs, %0" : "=r"(paragraphs));
    if (paragraphs == 0) return;
    DosRegisters regs;
    regs.ax = 0x4A00;
    regs.bx = paragraphs;
    DosCall(regs);
}

}  // namespace

// The FCB DOS copies into the child's PSP, twice: no drive, blank names.
const BlankFcb ExecFcb = {0, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, {0, 0, 0, 0}};

void FillExecParameters(ExecParameters& parameters, const uint8_t* commandTail, const BlankFcb* fcb) {
    uint16_t segment = OwnSegment();
    uint16_t fcbOffset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(fcb));
    parameters = {0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(commandTail)), segment,
                  fcbOffset, segment, fcbOffset, segment};
}

void BuildCommandTail(const char* tail, uint8_t* commandTail) {
    // Count byte, a blank, the text up to a CR and at most 126 characters,
    // CR: in the 128 bytes that DOS copies into the child's PSP, so that 126
    // characters leave no room for the CR.
    uint8_t n = 0;
    while (n < 126 && tail[n] != '\0' && tail[n] != '\r') {
        commandTail[2 + n] = static_cast<uint8_t>(tail[n]);
        ++n;
    }
    if (n > 0) {
        commandTail[0] = static_cast<uint8_t>(n + 1);
        commandTail[1] = ' ';
        if (n < 126) commandTail[2 + n] = '\r';
    } else {
        commandTail[0] = 0;
        commandTail[1] = '\r';
    }
}

void DosVectorsStart() {
    // Before DOS 3.1 the handler cannot answer "fail".
    uint16_t version = DosVersion();
    uint16_t major = version & 0xFF, minor = version >> 8;
    DosCriticalAnswer = major > 3 || (major == 3 && minor >= 10) ? 3 : 2;
    SwapVectors();
}

void SwapVectors() {
    if (ownInstalled) {
        SetVector(CriticalErrorVector, originalOffset, originalSegment);
    } else {
        GetVector(CriticalErrorVector, originalOffset, originalSegment);
        SetVector(CriticalErrorVector, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&DosCriticalHandler)),
                  OwnSegment());
    }
    ownInstalled = !ownInstalled;
}

uint16_t DosExec(const char* path, const char* tail, uint16_t& status) {
    // The program must find the vectors as DOS had them, not ours.
    SwapVectors();
    uint16_t error = DosExecPlain(path, tail, status);
    SwapVectors();
    return error;
}

uint16_t DosExecPlain(const char* path, const char* tail, uint16_t& status) {
    status = 0;
    uint8_t commandTail[128];
    BuildCommandTail(tail, commandTail);
    ExecParameters parameters;
    FillExecParameters(parameters, commandTail, &ExecFcb);
    ReleaseStartupCode();
    uint16_t error = DosExecCall(path, &parameters);
    if (error != 0) return error;
    // Read once: some DOS versions clear it.
    DosRegisters regs;
    regs.ax = 0x4D00;
    DosCall(regs);  // no carry result: the status is in AX
    status = regs.ax;
    return 0;
}

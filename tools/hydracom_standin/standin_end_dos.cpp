#include "standin_end.h"

#include "dos/dos_runtime.h"
#include "platform.h"

extern "C" {
void StandinHook21();
extern uint16_t StandinOld21[2];
extern uint16_t StandinEnd24;  // the vector's offset at the end
}

namespace {
bool keepsBlock;    // a resident end keeps our whole block, not just the PSP
bool interrupting;  // ... and leaves StandinHook21 on INT 21h

uint16_t VectorOffset(uint8_t number, uint16_t* segment = nullptr) {
    DosRegisters regs;
    regs.ax = static_cast<uint16_t>(0x3500 | number);
    DosCall(regs);  // no carry result: the vector is in ES:BX
    if (segment != nullptr) *segment = regs.es;
    return regs.bx;
}

// The size of a block, from its memory control block just below it.
uint16_t BlockParagraphs(uint16_t segment) {
    return FarReadWord(static_cast<uint16_t>(segment - 1), 3);
}
}  // namespace

[[noreturn]] void EndAbnormally(uint8_t number) {
    // Give DOS back the vectors our run-time support took over: the code they
    // point into is about to be released.
    SwapVectors();
    if (interrupting) {
        StandinEnd24 = VectorOffset(0x24);
        StandinOld21[0] = VectorOffset(0x21, &StandinOld21[1]);
        DosRegisters regs;
        regs.ax = 0x2521;
        regs.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&StandinHook21));
        DosCall(regs);
    }
    // Keep 16 paragraphs, the PSP alone (or all); DOS returns to the parent,
    // which reads termination type 3 with AH=4Dh.
    uint16_t request = static_cast<uint16_t>(0x3100 | number);
    uint16_t keep = keepsBlock ? BlockParagraphs(OwnSegment()) : 0x10;
    asm volatile("int $0x21" : : "a"(request), "d"(keep) : "memory");
    for (;;) {
    }
}

namespace {

constexpr uint8_t Hlt = 0xF4;

// Paragraphs from Segment:0000 on.
void Fill(uint16_t segment, uint16_t paragraphs) {
    while (paragraphs > 0) {
        uint16_t chunk = paragraphs < 0x800 ? paragraphs : 0x800;
        uint32_t to = 0;
        uint32_t count = static_cast<uint32_t>(chunk) * 16;
        asm volatile("pushw %%es\n\tmovw %w2, %%es\n\trep stosb\n\tpopw %%es"
                     : "+D"(to), "+c"(count)
                     : "r"(segment), "a"(Hlt)
                     : "memory");
        segment = static_cast<uint16_t>(segment + chunk);
        paragraphs = static_cast<uint16_t>(paragraphs - chunk);
    }
}

}  // namespace

[[noreturn]] void ExitPoisoned(uint16_t code) {
    // Free memory: every free block, largest first, taken, filled, given back.
    uint16_t taken[32];
    unsigned count = 0;
    while (count < 32) {
        DosRegisters regs;
        regs.ax = 0x4800;
        regs.bx = 0xFFFF;
        DosCall(regs);
        uint16_t size = regs.bx;
        if (size == 0) break;
        regs = DosRegisters();
        regs.ax = 0x4800;
        regs.bx = size;
        if (DosCall(regs) != 0) break;
        Fill(regs.ax, size);
        taken[count++] = regs.ax;
    }
    for (unsigned i = 0; i < count; ++i) {
        DosRegisters regs;
        regs.ax = 0x4900;
        regs.es = taken[i];
        DosCall(regs);
    }
    uint16_t environment = static_cast<uint16_t>(DosPsp[0x2C] | DosPsp[0x2D] << 8);
    if (environment != 0) Fill(environment, BlockParagraphs(environment));

    // Our own block behind the PSP, code and stack included, is filled by a
    // few instructions in the PSP's command tail, which nothing needs now:
    //   mov cx,BYTES / mov di,100h / mov al,F4h / cld / rep stosb / mov ax,4Cxxh / int 21h
    uint16_t paragraphs = BlockParagraphs(OwnSegment());
    if (paragraphs > 0x1000) paragraphs = 0x1000;
    uint16_t bytes = static_cast<uint16_t>((paragraphs - 0x10) * 16);
    const uint8_t stub[] = {0xB9, static_cast<uint8_t>(bytes), static_cast<uint8_t>(bytes >> 8),
                            0xBF, 0x00, 0x01, 0xB0, Hlt, 0xFC, 0xF3, 0xAA,
                            0xB8, static_cast<uint8_t>(code), 0x4C, 0xCD, 0x21};
    for (unsigned i = 0; i < sizeof stub; ++i) DosPsp[0x80 + i] = stub[i];
    asm volatile("jmpl *%0" : : "r"(static_cast<uint32_t>(0x80)) : "memory");
    __builtin_unreachable();
}

namespace {

uint16_t xmsEntry[2];

// AH = function; returns AX.
uint16_t Xms(uint16_t ax, uint16_t dx, uint16_t bx = 0, uint16_t si = 0) {
    asm volatile("lcallw *%[entry]"
                 : "+a"(ax), "+d"(dx), "+b"(bx)
                 : [entry] "m"(xmsEntry), "S"(si)
                 : "memory", "cc");
    return ax;
}

struct [[gnu::packed]] XmsMove {
    uint32_t length;
    uint16_t sourceHandle;
    uint32_t sourceOffset;
    uint16_t targetHandle;
    uint32_t targetOffset;
};

}  // namespace

void HarmExtendedMemory(bool shrink) {
    DosRegisters regs;
    regs.ax = 0x4300;
    DosInterrupt(0x2F, &regs);
    if (regs.al != 0x80) return;
    regs = DosRegisters();
    regs.ax = 0x4310;
    DosInterrupt(0x2F, &regs);
    xmsEntry[0] = regs.bx;
    xmsEntry[1] = regs.es;
    static uint8_t hlt[16] = {Hlt, Hlt, Hlt, Hlt, Hlt, Hlt, Hlt, Hlt, Hlt, Hlt, Hlt, Hlt, Hlt, Hlt, Hlt, Hlt};
    // A handle is whatever the driver makes it: a small number under DOSBox,
    // an offset into its handle table under HIMEM. Ask about every value (the
    // driver refuses those that are no handle of its own) and take the
    // newest block, the parent's: under FreeDOS the shell keeps itself in an
    // older one while a program runs.
    uint16_t newest = 0;
    for (uint16_t handle = 1; handle != 0; ++handle) {
        if (Xms(0x0E00, handle) == 1) newest = handle;
    }
    if (newest == 0) return;
    if (shrink) {
        Xms(0x0F00, newest, 1);
        return;
    }
    XmsMove move = {sizeof hlt, 0,
                    static_cast<uint32_t>(OwnSegment()) << 16 | static_cast<uint16_t>(reinterpret_cast<uintptr_t>(hlt)),
                    newest, 256};
    Xms(0x0B00, 0, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&move)));
}

void InterruptParent() {
    keepsBlock = true;
    interrupting = true;
}

void HogMemory() {
    keepsBlock = true;
    // Every free block, largest first.
    for (;;) {
        DosRegisters regs;
        regs.ax = 0x4800;
        regs.bx = 0xFFFF;
        DosCall(regs);
        if (regs.bx == 0) return;
        uint16_t size = regs.bx;
        regs = DosRegisters();
        regs.ax = 0x4800;
        regs.bx = size;
        if (DosCall(regs) != 0) return;
    }
}

uint16_t ParentSegment() {
    return static_cast<uint16_t>(DosPsp[0x16] | DosPsp[0x17] << 8);
}

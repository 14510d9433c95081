// What the program a swapped start runs would find: the figures of the swap
// (dos_swap.cpp) and the memory control blocks, read and left as they are.
// On demand (the setup check): the DOS calls are made here, so that nothing
// of the resident runtime is linked for them.
#include "dos_runtime.h"
#include "platform.h"

extern "C" {
extern uint16_t SwapXmsEntry[2];
__attribute__((regparm(0), cdecl)) uint32_t SwapXms(uint16_t ax, uint16_t dx);
}

namespace {

struct [[gnu::packed]] MemoryControlBlock {
    char kind;      // "M", or "Z" for the last
    uint16_t owner; // 0: free
    uint16_t paragraphs;
};

ON_DEMAND MemoryControlBlock BlockBelow(uint16_t segment) {
    MemoryControlBlock block;
    FarCopyIn(static_cast<uint16_t>(segment - 1), 0, &block, sizeof block);
    return block;
}

} // namespace

uint32_t SwapImageBytes() {
    uint16_t bytes;
    asm("movw $__swap_image_bytes, %0" : "=r"(bytes));
    return bytes;
}

bool XmsLargestFree(uint16_t& kilobytes) {
    kilobytes = 0;
    uint16_t ax = 0x4300;
    asm volatile("int $0x2f" : "+a"(ax) : : "cc");
    if ((ax & 0xFF) != 0x80) return false;
    uint16_t offset, segment;
    ax = 0x4310;
    asm volatile("pushw %%es\n\tint $0x2f\n\tmovw %%es, %1\n\tpopw %%es"
                 : "=b"(offset), "=r"(segment), "+a"(ax)
                 :
                 : "cc");
    SwapXmsEntry[0] = offset;
    SwapXmsEntry[1] = segment;
    // Function 08h: AX the largest free block in KB (0 with an error in BL).
    kilobytes = static_cast<uint16_t>(SwapXms(0x0800, 0) & 0xFFFF);
    return true;
}

uint16_t ChildMemoryParagraphs(bool swapped) {
    uint16_t own = OwnSegment();
    uint16_t size = BlockBelow(own).paragraphs;
    uint16_t kept;
    if (swapped) {
        asm("movw $__swap_stub_paragraphs, %0" : "=r"(kept));
    } else {
        asm("movw $__resident_paragraphs, %0" : "=r"(kept));
    }
    if (kept == 0 || kept > size) kept = size;
    // What we give up, less the memory control block DOS puts in front of
    // it; a free block right behind ours joins it.
    int32_t freed = static_cast<int32_t>(size) - kept - 1;
    MemoryControlBlock next = BlockBelow(static_cast<uint16_t>(own + size + 1));
    if ((next.kind == 'M' || next.kind == 'Z') && next.owner == 0) freed += next.paragraphs + 1;
    // The child's copy of our environment comes first, from the lowest room.
    uint16_t environment = static_cast<uint16_t>(DosPsp[0x2C] | DosPsp[0x2D] << 8);
    if (environment != 0) freed -= BlockBelow(environment).paragraphs + 1;
    // The largest block free now (AH=48h with BX=FFFFh fails and tells it).
    uint16_t ax = 0x4800;
    uint16_t largest = 0xFFFF;
    asm volatile("int $0x21" : "+a"(ax), "+b"(largest) : : "cc", "memory");
    if (freed < largest) freed = largest;
    if (freed < 0) freed = 0;
    return static_cast<uint16_t>(freed > 0xFFFF ? 0xFFFF : freed);
}

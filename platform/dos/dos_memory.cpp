// What GCC calls on its own (block moves and compares), and copies between
// our segment and far memory. String instructions move a byte at a time:
// short, and fast enough for the few kilobytes we ever move.
#include "dos_runtime.h"

extern "C" {

void* memcpy(void* to, const void* from, size_t count) {
    // The asm advances the pointer, so the start is kept for the return value.
    void* result = to;
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
    return result;
}

void* memmove(void* to, const void* from, size_t count) {
    // Ascending order is right unless the target starts inside the source: from 100, to 102, count
    // 5 gives 105 > 102 and goes on below. A count of 0 always leaves here, so count - 1 cannot
    // wrap.
    if (to <= from || static_cast<const char*>(from) + count <= static_cast<char*>(to))
        return memcpy(to, from, count);
    void* result = to;
    char* last = static_cast<char*>(to) + count - 1;
    const char* lastFrom = static_cast<const char*>(from) + count - 1;
    // From the last byte down, so the overlapped tail is read before it is overwritten; cld
    // restores the direction all other code relies on.
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(last), "+S"(lastFrom), "+c"(count) : : "memory");
    return result;
}

void* memset(void* to, int value, size_t count) {
    void* result = to;
    asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
    return result;
}

int memcmp(const void* a, const void* b, size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(a);
    const unsigned char* q = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count; ++i)
        if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
    return 0;
}

}  // extern "C"

void FarCopyIn(uint16_t segment, uint16_t offset, void* buffer, uint16_t count) {
    uint32_t from = offset, to = reinterpret_cast<uintptr_t>(buffer), n = count;
    // Only the source is far: ES still addresses our buffer.
    asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpopw %%ds"
                 : "+S"(from), "+D"(to), "+c"(n)
                 : "r"(segment)
                 : "memory");
}

void FarCopyOut(uint16_t segment, uint16_t offset, const void* buffer, uint16_t count) {
    uint32_t from = reinterpret_cast<uintptr_t>(buffer), to = offset, n = count;
    // The mirror case: ES becomes the far target, DS stays ours.
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsb\n\tpopw %%es"
                 : "+S"(from), "+D"(to), "+c"(n)
                 : "r"(segment)
                 : "memory");
}

void FarMoveWithin(uint16_t segment, uint16_t to, uint16_t from, uint16_t count) {
    uint32_t source = from, target = to, n = count;
    // Always ascending, so an overlapping move towards higher offsets would reread bytes already
    // overwritten.
    asm volatile("pushw %%ds\n\tpushw %%es\n\tmovw %w3, %%ds\n\tmovw %w3, %%es\n\trep movsb\n\tpopw %%es\n\tpopw %%ds"
                 : "+S"(source), "+D"(target), "+c"(n)
                 : "r"(segment)
                 : "memory");
}

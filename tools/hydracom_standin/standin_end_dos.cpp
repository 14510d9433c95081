#include "standin_end.h"

#include "platform.h"

[[noreturn]] void EndAbnormally(uint8_t number) {
    // Give DOS back the vectors our run-time support took over: the code they
    // point into is about to be released.
    SwapVectors();
    // Keep 16 paragraphs, the PSP alone; DOS returns to the parent, which
    // reads termination type 3 with AH=4Dh.
    uint16_t request = static_cast<uint16_t>(0x3100 | number);
    uint16_t keep = 0x10;
    asm volatile("int $0x21" : : "a"(request), "d"(keep) : "memory");
    for (;;) {
    }
}

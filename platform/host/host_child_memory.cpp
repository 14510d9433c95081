// The host swaps nothing and has no XMS; the memory a started program would
// find is what DOSMEMORY says (KB), so that the check can be tried with little.
#include <stdlib.h>

#include "platform.h"

uint32_t SwapImageBytes() { return 0; }

bool XmsLargestFree(uint16_t& kilobytes) {
    kilobytes = 0;
    return false;
}

uint16_t ChildMemoryParagraphs(bool) {
    const char* text = getenv("DOSMEMORY");
    long kilobytes = text != nullptr ? strtol(text, nullptr, 10) : 640;
    if (kilobytes < 0) kilobytes = 0;
    if (kilobytes > 1023) kilobytes = 1023;
    return static_cast<uint16_t>(kilobytes * 64);
}

// A stack of the caller's choosing for code that never returns: the setup
// check runs there while its code lies at the bottom of the program's stack.
#include "platform.h"

void RunOnStack(void (*body)(), uint8_t* stackTop) {
    uintptr_t top = reinterpret_cast<uintptr_t>(stackTop) & ~uintptr_t(3);
    asm volatile("movl %0, %%esp\n\tcalll *%1" : : "r"(top), "r"(body) : "memory");
    __builtin_unreachable();
}

// The host needs no stack of its own for code that never returns.
#include "platform.h"

void RunOnStack(void (*body)(), uint8_t*) {
    body();
    __builtin_unreachable();
}

// The power loss of host_power_cut.h, and what DOS does against one.
#include "host_power_cut.h"

#include "platform.h"

#include <stdlib.h>
#include <unistd.h>

void AfterDiskChange() {
    static long remaining = -1; // -1: not read yet; 0: no cut
    if (remaining < 0) {
        const char* value = getenv("DOSPOWERCUT");
        remaining = value != nullptr ? strtol(value, nullptr, 10) : 0;
        if (remaining < 0) remaining = 0;
    }
    if (remaining > 0 && --remaining == 0) _exit(PowerCutExitCode);
}

// The host's writes reach the operating system at once; a power cut here
// loses nothing that DOS would have kept in its buffers.
void DosFlushBuffers() {}

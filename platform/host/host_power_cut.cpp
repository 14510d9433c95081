// The power loss of host_power_cut.h.
#include "host_power_cut.h"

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

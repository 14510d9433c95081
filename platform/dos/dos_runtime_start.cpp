// The start of the runtime: each part takes what it needs from DOS before the
// program's static constructors and ProgramMain run. The top of the runtime:
// it calls down into every part, and none calls it.
#include "dos_runtime.h"

#include "sections.h"
#include "platform.h"

// Filled in by the linker script.
extern "C" {
typedef void (*InitFunction)();
extern InitFunction __init_array_start[];
extern InitFunction __init_array_end[];
}

// Called by dos_start.S before ProgramMain; returning from ProgramMain ends
// the program with code 0.
extern "C" __attribute__((used)) STARTUP_ONLY void DosRuntimeStart() {
    DosVersionStart();
    DosVectorsStart();
    DosConsoleStart();
    for (InitFunction* f = __init_array_start; f != __init_array_end; ++f) (*f)();
}

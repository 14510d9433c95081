// The installer's entry point. No arguments are read; every path ends with
// exit code 0 unless a strict I/O operation fails.
#include "install.h"

#include "platform.h"

void ProgramMain() {
    RunInstallation();
}

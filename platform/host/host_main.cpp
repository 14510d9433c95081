// The start of every host program: the DOS view first, then the program.
#include "host_platform.h"
#include "platform.h"

int main(int argc, char** argv) {
    HostPlatformStart(argc, argv);
    ProgramMain();
    ExitProgram(0);
}

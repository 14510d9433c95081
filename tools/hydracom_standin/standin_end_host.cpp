#include "standin_end.h"

#include <signal.h>
#include <unistd.h>

#include "platform.h"

[[noreturn]] void EndAbnormally(uint8_t number) {
    int signalNumber = number == 0 ? SIGTERM : number;
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    // A signal that does not end the process (SIGCHLD, say) still must not
    // look like a normal end.
    raise(SIGKILL);
    _exit(128 + number);
}

[[noreturn]] void ExitPoisoned(uint16_t code) {
    ExitProgram(code);
}

void HarmExtendedMemory(bool) {}

void HogMemory() {}

uint16_t ParentSegment() { return 0; }

void InterruptParent() {}

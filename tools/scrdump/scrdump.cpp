// SCRDUMP FILE: the text screen (characters and attributes, 4000 bytes) into
// FILE. Exit code 0, or the DOS error that stopped it (1 without an argument).
#include "platform.h"

namespace {
uint8_t screen[ScreenBytes];
}

void ProgramMain() {
    char name[80];
    ArgumentAt(1, name, sizeof name);
    if (name[0] == '\0') ExitProgram(1);
    VideoSave(screen);
    uint16_t handle, done;
    uint16_t error = DosCreate(name, handle);
    if (error == 0) error = DosWrite(handle, screen, sizeof screen, done);
    if (error == 0 && done != sizeof screen) error = ErrorDiskFull;
    if (error == 0) error = DosClose(handle);
    ExitProgram(error);
}

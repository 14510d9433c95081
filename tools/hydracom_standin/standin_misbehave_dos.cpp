/*
 * Changes DOS state that outlasts this program, the current drive and directory and three
 * interrupt vectors, through INT 21h calls, and restores none of it.
 */
#include "dos/dos_runtime.h"
#include "platform.h"
#include "standin_misbehave_platform.h"

extern "C" {
void StandinLeftTick();
void StandinLeftDos();
void StandinLeftUser();
extern uint16_t StandinOldTick[2];
extern uint16_t StandinOldDos[2];
extern uint16_t StandinOldUser[2];
}

void ChangeDirectory(TextView path) {
    CText name = ToCText(path);
    // Function 3Bh does not switch the current drive, so a drive in the path is selected first,
    // counted from 0: "D:\IN" selects 3.
    if (path.length >= 2 && path.chars[1] == ':') {
        DosRegisters regs;
        regs.ax = 0x0E00;
        regs.dx = static_cast<uint16_t>(UpCase(path.chars[0]) - 'A');
        DosCall(regs);
    }
    DosRegisters regs;
    regs.ax = 0x3B00;
    regs.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name.chars));
    if (DosCall(regs) != 0) WriteLine(TextView("Cannot change the directory"));
}

static void Hook(uint8_t number, uint16_t* old, void (*handler)()) {
    DosRegisters regs;
    regs.ax = static_cast<uint16_t>(0x3500 | number);
    DosCall(regs);
    old[0] = regs.bx;
    old[1] = regs.es;
    regs = DosRegisters();
    regs.ax = static_cast<uint16_t>(0x2500 | number);
    regs.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(handler));
    DosCall(regs);
}

void LeaveVectorsBehind() {
    Hook(0x1C, StandinOldTick, &StandinLeftTick);
    // From here on DOS calls, those of the next Hook included, arrive at StandinLeftDos, so Hook
    // fills the old vector before setting the new one.
    Hook(0x21, StandinOldDos, &StandinLeftDos);
    Hook(0x60, StandinOldUser, &StandinLeftUser);
}

// Starting another program with our memory swapped out: the image (code,
// data, the stack) waits in extended memory or in a file while the program
// runs, and only the stub of dos_swap_stub.S stays behind the PSP.
#include "dos_runtime.h"
#include "platform.h"

// The stub's variables (dos_swap_stub.S); it runs nothing else of ours.
extern "C" {
extern uint8_t SwapMedium;          // 1 the XMS block, 2 the file
extern uint8_t SwapCriticalAnswer;  // what INT 24h answers while the image is out
extern uint16_t SwapHandle;         // of the XMS block or the open file
extern uint16_t SwapXmsEntry[2];    // the XMS driver's entry, offset and segment
extern uint16_t SwapExecError;
extern uint16_t SwapExecStatus;
extern char SwapPath[80];           // at the bottom of the stub's stack
extern uint8_t SwapTail[128];       // in our PSP, where our own tail was
extern ExecParameters SwapParameters;  // in our PSP, as the FCB
extern BlankFcb SwapFcb;
extern uint8_t SwapRestored[32];    // bit N: INT N set back after the child
__attribute__((regparm(0), cdecl)) uint16_t SwapRun();
__attribute__((regparm(0), cdecl)) void SwapNoteVectors();
__attribute__((regparm(0), cdecl)) void SwapRestoreVectors();
__attribute__((regparm(0), cdecl)) uint32_t SwapXms(uint16_t ax, uint16_t dx);
}

// The swap file in the current directory, which is ours again when the stub
// opens it after the child: its name alone, kept in the stub.
__attribute__((section(".swap_stub.name"))) extern const char SwapName[] = SWAP_FILE_NAME;

namespace {

constexpr uint8_t MediumXms = 1;
constexpr uint8_t MediumFile = 2;

uint16_t ImageBytes() {
    uint16_t bytes;
    asm("movw $__swap_image_bytes, %0" : "=r"(bytes));
    return bytes;
}

bool SwapToExtendedMemory() {
    DosRegisters regs;
    regs.ax = 0x4300;
    DosInterrupt(0x2F, &regs);
    if (regs.al != 0x80) return false;
    regs = DosRegisters();
    regs.ax = 0x4310;
    DosInterrupt(0x2F, &regs);
    SwapXmsEntry[0] = regs.bx;
    SwapXmsEntry[1] = regs.es;
    uint32_t answer = SwapXms(0x0900, static_cast<uint16_t>((ImageBytes() + 1023u) / 1024));
    if ((answer & 0xFFFF) != 1) return false;
    SwapHandle = static_cast<uint16_t>(answer >> 16);
    SwapMedium = MediumXms;
    if (SwapRun() == 0) return true;
    SwapXms(0x0A00, SwapHandle);
    return false;
}

// SWAP_FILE_NAME in the current directory.
bool SwapToFile() {
    DosRegisters regs;
    // Our own critical-error handler answers while we prepare; the caller
    // has put DOS's back for the child, and the stub keeps it so.
    SwapVectors();
    // A full disk is found before we write: some DOS versions report a
    // write that finds no free cluster as done.
    regs.ax = 0x3600;
    DosInterrupt(0x21, &regs);
    // One left behind, read-only or hidden, is replaced all the same.
    uint8_t attributes = 0;
    if (DosGetAttributes(SwapName, attributes) == 0 && (attributes & (AttrDirectory | AttrVolume)) == 0 &&
        (attributes & (AttrReadOnly | AttrHidden | AttrSystem)) != 0)
        DosSetAttributes(SwapName, 0);
    // Counted in clusters: bytes would overflow on a large disk.
    uint32_t cluster = static_cast<uint32_t>(regs.ax) * regs.cx;
    uint16_t handle = 0;
    bool created = regs.ax != 0xFFFF && cluster != 0 && regs.bx >= (ImageBytes() + cluster - 1) / cluster &&
                   DosCreate(SwapName, handle) == 0;
    SwapVectors();
    if (!created) return false;
    SwapHandle = handle;
    SwapMedium = MediumFile;
    if (SwapRun() == 0) return true;
    SwapVectors();
    DosDelete(SwapName);
    SwapVectors();
    return false;
}

}  // namespace

// With DOS's vectors in place, as the program must find them.
static uint16_t ExecSwapped(const char* path, const char* tail, uint16_t& status, uint8_t& swap) {
    status = 0;
    uint16_t n = 0;
    for (; n + 1u < sizeof SwapPath && path[n] != '\0'; ++n) SwapPath[n] = path[n];
    SwapPath[n] = '\0';
    BuildCommandTail(tail, SwapTail);
    SwapFcb = ExecFcb;
    FillExecParameters(SwapParameters, SwapTail, &SwapFcb);
    // "Fail" where DOS knows it; before 3.1 "ignore", and the checksum finds
    // what did not arrive.
    SwapCriticalAnswer = DosCriticalAnswer == 3 ? 3 : 0;

    if (!SwapToExtendedMemory() && !SwapToFile()) {
        swap = SwapRefused;
        SwapNoteVectors();
        uint16_t error = DosExecPlain(path, tail, status);
        SwapRestoreVectors();
        return error;
    }
    swap = SwapMedium == MediumXms ? SwapToXms : SwapToDisk;
    status = SwapExecStatus;
    return SwapExecError;
}

uint16_t DosExecSwapped(const char* path, const char* tail, uint16_t& status, uint8_t& swap) {
    SwapVectors();
    uint16_t error = ExecSwapped(path, tail, status, swap);
    SwapVectors();
    return error;
}

void DosRestoredVectors(uint8_t* vectors) {
    for (unsigned i = 0; i < sizeof SwapRestored; ++i) vectors[i] = SwapRestored[i];
}

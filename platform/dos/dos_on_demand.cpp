// The code marked ON_DEMAND lies in the executable behind the load image
// (dos_program.ld): read from there into the bottom of the stack.
#include "dos_runtime.h"
#include "platform.h"

bool LoadOnDemandCode() {
    uint16_t bytes, at, start;
    asm("movw $__ondemand_bytes, %0" : "=r"(bytes));
    asm("movw $__ondemand_file_offset, %0" : "=r"(at));
    asm("movw $__ondemand_start, %0" : "=r"(start));
    if (bytes == 0) return true;
    char path[128];
    ProgramPath(path, sizeof path);
    uint16_t handle;
    if (path[0] == '\0' || DosOpen(path, OpenRead, handle) != 0) return false;
    uint32_t position = 0;
    uint16_t done = 0;
    bool read = DosSeek(handle, at, SeekFromStart, position) == 0 && position == at &&
                DosRead(handle, reinterpret_cast<void*>(static_cast<uintptr_t>(start)), bytes, done) == 0 &&
                done == bytes;
    DosClose(handle);
    return read;
}

void DropOnDemandCode() {
    uint16_t bytes, start;
    asm("movw $__ondemand_bytes, %0" : "=r"(bytes));
    asm("movw $__ondemand_start, %0" : "=r"(start));
    char* at = reinterpret_cast<char*>(static_cast<uintptr_t>(start));
    for (uint16_t i = 0; i < bytes; ++i) at[i] = 0;
}

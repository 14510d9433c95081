// The code marked ON_DEMAND lies in the executable behind the load image
// (dos_program.ld): read from there into the bottom of the stack.
#include "dos_runtime.h"
#include "platform.h"

namespace {
// Read in with the code: when it does not come back as the link wrote it,
// the file no longer holds the code (an executable packer drops what lies
// behind the load image), and none of it may run.
constexpr uint32_t Mark = 0x444F5651;
__attribute__((section(".rodata.ondemand.mark"), used)) const uint32_t OnDemandMark = Mark;
} // namespace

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
    // Read from memory: the compiler would take the constant's value as known.
    uint32_t seen;
    asm volatile("movl %1, %0" : "=r"(seen) : "m"(OnDemandMark));
    if (read && seen == Mark) return true;
    DropOnDemandCode();
    return false;
}

void DropOnDemandCode() {
    uint16_t bytes, start;
    asm("movw $__ondemand_bytes, %0" : "=r"(bytes));
    asm("movw $__ondemand_start, %0" : "=r"(start));
    char* at = reinterpret_cast<char*>(static_cast<uintptr_t>(start));
    for (uint16_t i = 0; i < bytes; ++i) at[i] = 0;
}

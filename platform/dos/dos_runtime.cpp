// The DOS call with its error mapping, exit, and the services that read the
// PSP and the environment. Everything else of the runtime calls down into
// this file; its start-up (dos_runtime_start.cpp) calls every part.
#include "dos_runtime.h"

#include "sections.h"
#include "platform.h"

namespace {

uint16_t versionAtStart;

// The environment block: "NAME=value" strings, an empty string after the
// last one, then (DOS 3 and later) a word count and the program's path.
STARTUP_ONLY uint16_t EnvironmentSegment() {
    return static_cast<uint16_t>(DosPsp[0x2C] | DosPsp[0x2D] << 8);
}

// Copies the NUL-terminated text at Segment:Offset into Out, cut to Capacity - 1.
STARTUP_ONLY void CopyFarText(uint16_t segment, uint16_t offset, char* out, uint16_t capacity) {
    if (capacity == 0) return;
    uint16_t n = 0;
    for (;;) {
        char c = static_cast<char>(FarReadByte(segment, static_cast<uint16_t>(offset + n)));
        if (c == '\0' || n + 1 >= capacity) break;
        out[n++] = c;
    }
    out[n] = '\0';
}

// Offset of the first byte after the environment strings' closing empty
// string; the environment of DOS is at most 32 KB.
STARTUP_ONLY uint16_t EnvironmentEnd(uint16_t segment) {
    uint16_t offset = 0;
    while (offset < 0x8000) {
        if (FarReadByte(segment, offset) == '\0') return static_cast<uint16_t>(offset + 1);
        while (offset < 0x8000 && FarReadByte(segment, offset) != '\0') ++offset;
        ++offset;
    }
    return offset;
}

// The command tail at PSP:80h, count byte first; DOS ends it with CR.
STARTUP_ONLY bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

STARTUP_ONLY uint16_t TailLength() {
    uint16_t length = DosPsp[0x80];
    if (length > 127) length = 127;
    for (uint16_t i = 0; i < length; ++i)
        if (DosPsp[0x81 + i] == '\r') return i;
    return length;
}

}  // namespace

void DosVersionStart() {
    DosRegisters regs;
    regs.ax = 0x3000;
    DosInterrupt(0x21, &regs);
    versionAtStart = regs.ax;
}

// Static objects with destructors register them here; a DOS program never
// runs them, DOS takes back the memory.
extern "C" {
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
}

uint16_t DosCall(DosRegisters& regs) {
    DosCriticalSeen = 0;
    DosInterrupt(0x21, &regs);
    if (!regs.Carry()) return 0;
    // "Fail" from our INT 24h handler: report what actually went wrong.
    if (regs.ax == 83 && DosCriticalSeen) return static_cast<uint16_t>(19 + (DosCriticalCode & 0xFF));
    return regs.ax;
}

void ExitProgram(uint16_t code) {
    DosRegisters regs;
    regs.ax = static_cast<uint16_t>(0x4C00 | (code & 0xFF));
    DosInterrupt(0x21, &regs);
    __builtin_unreachable();
}

uint16_t ArgumentCount() {
    uint16_t length = TailLength();
    uint16_t count = 0;
    for (uint16_t i = 0; i < length; ++i)
        if (!IsBlank(DosPsp[0x81 + i]) && (i == 0 || IsBlank(DosPsp[0x80 + i]))) ++count;
    return count;
}

void ArgumentAt(uint16_t index, char* out, uint16_t capacity) {
    if (capacity == 0) return;
    uint16_t length = TailLength();
    uint16_t count = 0;
    uint16_t n = 0;
    for (uint16_t i = 0; i < length; ++i) {
        uint8_t c = DosPsp[0x81 + i];
        if (IsBlank(c)) continue;
        if (i == 0 || IsBlank(DosPsp[0x80 + i])) ++count;
        if (count == index && n + 1 < capacity) out[n++] = static_cast<char>(c);
        if (count > index) break;
    }
    out[n] = '\0';
}

void ProgramPath(char* out, uint16_t capacity) {
    if (capacity == 0) return;
    out[0] = '\0';
    uint16_t segment = EnvironmentSegment();
    if ((versionAtStart & 0xFF) < 3 || segment == 0) return;
    // Skip the word count that precedes the path.
    CopyFarText(segment, static_cast<uint16_t>(EnvironmentEnd(segment) + 2), out, capacity);
}

uint16_t DosVersion() { return versionAtStart; }

bool GetEnvironment(const char* name, char* out, uint16_t capacity) {
    if (capacity > 0) out[0] = '\0';
    uint16_t segment = EnvironmentSegment();
    if (segment == 0) return false;
    uint16_t offset = 0;
    while (offset < 0x8000 && FarReadByte(segment, offset) != '\0') {
        uint16_t i = 0;
        while (name[i] != '\0' && FarReadByte(segment, static_cast<uint16_t>(offset + i)) == static_cast<uint8_t>(name[i])) ++i;
        if (name[i] == '\0' && FarReadByte(segment, static_cast<uint16_t>(offset + i)) == '=') {
            CopyFarText(segment, static_cast<uint16_t>(offset + i + 1), out, capacity);
            return true;
        }
        while (offset < 0x8000 && FarReadByte(segment, offset) != '\0') ++offset;
        ++offset;
    }
    return false;
}

void GetDate(DosDate& date) {
    DosRegisters regs;
    regs.ax = 0x2A00;
    DosInterrupt(0x21, &regs);
    date.year = regs.cx;
    date.month = regs.dh();
    date.day = regs.dl;
    date.weekday = regs.al;
}

void GetTime(DosTime& time) {
    DosRegisters regs;
    regs.ax = 0x2C00;
    DosInterrupt(0x21, &regs);
    time.hour = regs.ch();
    time.minute = regs.cl;
    time.second = regs.dh();
    time.hundredths = regs.dl;
}

uint16_t DosLargestFreeBlock() {
    DosRegisters regs;
    regs.ax = 0x4800;
    regs.bx = 0xFFFF;
    if (DosCall(regs) != 0) return regs.bx;
    // A whole megabyte was free after all: give it back.
    uint16_t block = regs.ax;
    regs = DosRegisters();
    regs.ax = 0x4900;
    regs.es = block;
    DosCall(regs);
    return 0xFFFF;
}

// Files, directories and directory searches: one INT 21h call each.
#include "dos_runtime.h"

#include "sections.h"
#include "platform.h"

namespace {

inline uint16_t Near(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// A call that takes a path in DS:DX and returns nothing else.
uint16_t PathCall(uint16_t ax, const char* path) {
    DosRegisters regs;
    regs.ax = ax;
    regs.dx = Near(path);
    return DosCall(regs);
}

}  // namespace

uint16_t DosOpen(const char* path, uint8_t mode, uint16_t& handle) {
    DosRegisters regs;
    regs.ax = static_cast<uint16_t>(0x3D00 | mode);
    regs.dx = Near(path);
    uint16_t error = DosCall(regs);
    if (error == 0) handle = regs.ax;
    return error;
}

uint16_t DosCreate(const char* path, uint16_t& handle) {
    DosRegisters regs;
    regs.ax = 0x3C00;
    regs.cx = 0;
    regs.dx = Near(path);
    uint16_t error = DosCall(regs);
    if (error == 0) handle = regs.ax;
    return error;
}

// AH=3Fh and AH=40h: Count bytes between the handle and Buffer.
static uint16_t Transfer(uint16_t function, uint16_t handle, const void* buffer, uint16_t count,
                         uint16_t& done) {
    DosRegisters regs;
    regs.ax = function;
    regs.bx = handle;
    regs.cx = count;
    regs.dx = Near(buffer);
    uint16_t error = DosCall(regs);
    done = error == 0 ? regs.ax : 0;
    return error;
}

uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    return Transfer(0x3F00, handle, buffer, count, done);
}

uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
    return Transfer(0x4000, handle, buffer, count, done);
}

uint16_t DosSeek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t& position) {
    DosRegisters regs;
    regs.ax = static_cast<uint16_t>(0x4200 | origin);
    regs.bx = handle;
    regs.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
    regs.dx = static_cast<uint16_t>(offset);
    uint16_t error = DosCall(regs);
    if (error == 0) position = static_cast<uint32_t>(regs.dx) << 16 | regs.ax;
    return error;
}

uint16_t DosClose(uint16_t handle) {
    DosRegisters regs;
    regs.ax = 0x3E00;
    regs.bx = handle;
    return DosCall(regs);
}

uint16_t DosSetFileTime(uint16_t handle, uint16_t time, uint16_t date) {
    DosRegisters regs;
    regs.ax = 0x5701;
    regs.bx = handle;
    regs.cx = time;
    regs.dx = date;
    return DosCall(regs);
}

uint16_t DosGetFileTime(uint16_t handle, uint16_t& time, uint16_t& date) {
    DosRegisters regs;
    regs.ax = 0x5700;
    regs.bx = handle;
    uint16_t error = DosCall(regs);
    time = regs.cx;
    date = regs.dx;
    return error;
}

uint16_t DosDelete(const char* path) { return PathCall(0x4100, path); }

void DosFlushBuffers() {
    DosRegisters regs;
    regs.ax = 0x0D00;
    DosCall(regs); // no carry result
}

uint16_t DosRename(const char* from, const char* to) {
    DosRegisters regs;
    regs.ax = 0x5600;
    regs.dx = Near(from);
    regs.di = Near(to);
    return DosCall(regs);
}

uint16_t DosMakeDir(const char* path) { return PathCall(0x3900, path); }

uint16_t DosRemoveDir(const char* path) { return PathCall(0x3A00, path); }

uint16_t DosGetAttributes(const char* path, uint8_t& attributes) {
    DosRegisters regs;
    regs.ax = 0x4300;
    regs.dx = Near(path);
    uint16_t error = DosCall(regs);
    if (error == 0) attributes = regs.cl;
    return error;
}

uint16_t DosSetAttributes(const char* path, uint8_t attributes) {
    DosRegisters regs;
    regs.ax = 0x4301;
    regs.cx = attributes;
    regs.dx = Near(path);
    return DosCall(regs);
}

uint16_t DosTrueName(const char* path, char* out) {
    out[0] = '\0';
    if ((DosVersion() & 0xFF) < 3) return ErrorInvalidFunction;
    DosRegisters regs;
    regs.ax = 0x6000;
    regs.si = Near(path);
    regs.di = Near(out);
    return DosCall(regs);
}

uint16_t DosDiskFree(uint8_t drive, uint32_t& clusterBytes, uint32_t& freeClusters) {
    DosRegisters regs;
    regs.ax = 0x3600;
    regs.dx = drive;
    DosCall(regs); // no carry flag: AX = FFFFh tells an invalid drive
    if (regs.ax == 0xFFFF) return ErrorInvalidDrive;
    clusterBytes = static_cast<uint32_t>(regs.ax) * regs.cx;
    freeClusters = regs.bx;
    return 0;
}

uint8_t DosCurrentDrive() {
    DosRegisters regs;
    regs.ax = 0x1900;
    DosCall(regs);  // no carry result: the drive is in AL
    return static_cast<uint8_t>(regs.al + 1);
}

uint16_t DosCurrentDirectory(uint8_t drive, char* out) {
    out[0] = '\0';
    DosRegisters regs;
    regs.ax = 0x4700;
    regs.dx = drive;
    regs.si = Near(out);
    return DosCall(regs);
}

// The search state lives in the caller's record, which has the layout of a
// disk transfer area: DOS gets it as the DTA for each call, so searches may
// interleave and the command tail at PSP:80h (the DTA DOS starts us with)
// stays intact.
static void SetTransferArea(DosFindData& data) {
    DosRegisters regs;
    regs.ax = 0x1A00;
    regs.dx = Near(&data);
    DosCall(regs);  // no carry result
}

uint16_t DosFindFirst(const char* mask, uint8_t attributes, DosFindData& data) {
    SetTransferArea(data);
    DosRegisters regs;
    regs.ax = 0x4E00;
    regs.cx = attributes;
    regs.dx = Near(mask);
    return DosCall(regs);
}

uint16_t DosFindNext(DosFindData& data) {
    SetTransferArea(data);
    DosRegisters regs;
    regs.ax = 0x4F00;
    return DosCall(regs);
}

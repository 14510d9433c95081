// Telling a character device (CON, AUX, NUL, a driver's device) from a file:
// DOS finds a device under its name in every directory and with any
// extension, and only the open handle says what it is.
#include "dos_runtime.h"

#include "platform.h"

static bool IsDeviceHandle(uint16_t handle) {
    DosRegisters regs;
    regs.ax = 0x4400;  // IOCTL: device information
    regs.bx = handle;
    return DosCall(regs) == 0 && (regs.dx & 0x80) != 0;
}

// 1 for a device, 0 for a file, -1 when Path does not open (missing, a
// directory, no handle free).
static int8_t OpenedKind(const char* path) {
    uint16_t handle = 0;
    if (DosOpen(path, OpenRead, handle) != 0) return -1;
    bool device = IsDeviceHandle(handle);
    DosClose(handle);
    return device ? 1 : 0;
}

uint16_t DosOpenFile(const char* path, uint8_t mode, uint16_t& handle) {
    if (uint16_t error = DosOpen(path, mode, handle)) return error;
    if (!IsDeviceHandle(handle)) return 0;
    DosClose(handle);
    return ErrorFileNotFound;
}

bool DosIsDevice(const char* path) { return OpenedKind(path) == 1; }

bool DosOpensAsFile(const char* path) { return OpenedKind(path) == 0; }

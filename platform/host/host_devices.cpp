// The host has no DOS devices, but a name that DOS would take for one must
// not be taken for a file here either: the same list and the same tests then
// behave alike on both forms. DOS finds a device under its name in every
// directory and whatever the extension. What the host itself has that is
// neither a file nor a directory (a FIFO, /dev/zero, a socket) counts as a
// device too: reading it could wait or run for ever.
#include <sys/stat.h>

#include "host_internal.h"
#include "platform.h"

namespace {

// Base (the last component up to its first ".", Length characters) equals Name.
bool BaseIs(const char* base, size_t length, const char* name) {
    size_t i = 0;
    for (; i < length && name[i] != '\0'; ++i) {
        if (DosUpper(base[i]) != name[i]) return false;
    }
    return i == length && name[i] == '\0';
}

}  // namespace

bool DosIsDevice(const char* path) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    }
    size_t length = 0;
    while (base[length] != '\0' && base[length] != '.') ++length;
    static const char* const devices[] = {"CON", "AUX", "PRN", "NUL", "CLOCK$"};
    for (const char* device : devices) {
        if (BaseIs(base, length, device)) return true;
    }
    // COM1 to COM9 and LPT1 to LPT9.
    if (length == 4 && base[3] >= '1' && base[3] <= '9' && (BaseIs(base, 3, "COM") || BaseIs(base, 3, "LPT")))
        return true;
    HostPath host;
    struct stat info;
    return ResolveDosPath(path, host) == 0 && stat(host.path, &info) == 0 && !S_ISREG(info.st_mode) &&
           !S_ISDIR(info.st_mode);
}

bool DosOpensAsFile(const char* path) {
    HostPath host;
    struct stat info;
    return !DosIsDevice(path) && ResolveDosPath(path, host) == 0 && stat(host.path, &info) == 0 &&
           S_ISREG(info.st_mode);
}

uint16_t DosOpenFile(const char* path, uint8_t mode, uint16_t& handle) {
    if (DosIsDevice(path)) return ErrorFileNotFound;
    return DosOpen(path, mode, handle);
}

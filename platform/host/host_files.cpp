// File handles: host file descriptors used as DOS handles.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "host_internal.h"
#include "host_power_cut.h"
#include "platform.h"

namespace {

bool IsOpenForReadingOnly(int handle) {
    int flags = fcntl(handle, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
}

// A read or write that the host refused. EBADF on a handle that is open
// means it was opened for the other direction: DOS calls that access denied.
uint16_t TransferError(int handle, int error) {
    if (error == EBADF && fcntl(handle, F_GETFL) >= 0) return ErrorAccessDenied;
    return DosErrorFromErrno(error);
}

uint16_t HandleFromDescriptor(int descriptor, uint16_t& handle) {
    if (descriptor < 0) return DosErrorFromErrno(errno);
    if (descriptor > 0xFFFF) {
        close(descriptor);
        return ErrorTooManyOpenFiles;
    }
    handle = static_cast<uint16_t>(descriptor);
    return 0;
}

} // namespace

uint16_t DosOpen(const char* path, uint8_t mode, uint16_t& handle) {
    // The bits above the access code ask for sharing and inheritance, which
    // the host does not have.
    uint8_t access = mode & 0x07;
    if (access > OpenReadWrite) return ErrorInvalidAccess;
    // An empty name names no file, as on DOS (not the current directory).
    if (path[0] == '\0') return ErrorFileNotFound;
    HostPath host;
    if (uint16_t error = ResolveDosPath(path, host)) return error;
    struct stat info;
    if (stat(host.path, &info) != 0) return DosErrorFromErrno(errno);
    if (S_ISDIR(info.st_mode)) return ErrorAccessDenied;
    if (access != OpenRead && IsReadOnlyMode(info.st_mode)) return ErrorAccessDenied;
    int flags = access == OpenRead ? O_RDONLY : access == OpenWrite ? O_WRONLY : O_RDWR;
    return HandleFromDescriptor(open(host.path, flags | O_CLOEXEC), handle);
}

uint16_t DosCreate(const char* path, uint16_t& handle) {
    HostPath host;
    if (uint16_t error = ResolveDosPath(path, host)) return error;
    struct stat info;
    if (stat(host.path, &info) == 0 && (S_ISDIR(info.st_mode) || IsReadOnlyMode(info.st_mode)))
        return ErrorAccessDenied;
    uint16_t error = HandleFromDescriptor(open(host.path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666),
                                          handle);
    if (error == 0) AfterDiskChange();
    return error;
}

uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    ssize_t got;
    do got = read(handle, buffer, count);
    while (got < 0 && errno == EINTR);
    if (got < 0) return TransferError(handle, errno);
    done = static_cast<uint16_t>(got);
    return 0;
}

uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    if (count == 0) {
        off_t position = lseek(handle, 0, SEEK_CUR);
        if (position < 0) return errno == ESPIPE ? 0 : TransferError(handle, errno);
        if (ftruncate(handle, position) == 0) return 0;
        // A device cannot be truncated, and DOS does nothing there.
        if (errno == EINVAL && !IsOpenForReadingOnly(handle)) return 0;
        if (errno == EINVAL) return ErrorAccessDenied;
        return TransferError(handle, errno);
    }
    const char* bytes = static_cast<const char*>(buffer);
    size_t total = 0;
    while (total < count) {
        ssize_t put = write(handle, bytes + total, count - total);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A full disk, like any failure after part of the data went
            // out, shows only as a short count, as on DOS.
            if (put == 0 || total > 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
            return TransferError(handle, errno);
        }
        total += static_cast<size_t>(put);
    }
    done = static_cast<uint16_t>(total);
    if (total > 0 && handle > 2) AfterDiskChange(); // not the console
    return 0;
}

uint16_t DosSeek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t& position) {
    position = 0;
    if (origin > SeekFromEnd) return ErrorInvalidFunction;
    int whence = origin == SeekFromStart ? SEEK_SET : origin == SeekFromCurrent ? SEEK_CUR : SEEK_END;
    off_t result = lseek(handle, offset, whence);
    if (result < 0) return errno == ESPIPE ? 0 : DosErrorFromErrno(errno);
    position = result > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(result);
    return 0;
}

uint16_t DosSetFileTime(uint16_t handle, uint16_t time, uint16_t date) {
    // The stamp is local time, as DOS keeps it; seconds in steps of two.
    struct tm local = {};
    local.tm_year = (date >> 9) + 80;
    local.tm_mon = ((date >> 5) & 15) - 1;
    local.tm_mday = date & 31;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 63;
    local.tm_sec = (time & 31) * 2;
    local.tm_isdst = -1;
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = mktime(&local);
    times[1].tv_nsec = 0;
    if (futimens(handle, times) != 0) return DosErrorFromErrno(errno);
    return 0;
}

uint16_t DosGetFileTime(uint16_t handle, uint16_t& time, uint16_t& date) {
    // As a directory search gives it: local time, 1 January 1980 at the earliest.
    struct stat info;
    if (fstat(handle, &info) != 0) return DosErrorFromErrno(errno);
    struct tm local;
    if (localtime_r(&info.st_mtime, &local) == nullptr || local.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;
        return 0;
    }
    time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return 0;
}

uint16_t DosClose(uint16_t handle) {
    if (close(handle) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
    return 0;
}

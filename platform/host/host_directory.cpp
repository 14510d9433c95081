// Directory entries: delete, rename, make and remove directories, attributes.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host_internal.h"
#include "host_power_cut.h"
#include "platform.h"

// Changes and queries directory entries on the host, with the refusals that DOS callers expect.
// Each function first has ResolveDosPath turn the DOS path into a host path and passes on its
// error, then checks the entry itself where the host call alone would allow too much or report
// something else. Zero means success. Delete, rename, make and remove call AfterDiskChange only
// once the host call has succeeded.
uint16_t DosDelete(const char* path) {
    HostPath host;
    if (uint16_t error = ResolveDosPath(path, host)) return error;
    struct stat info;
    if (lstat(host.path, &info) != 0) return DosErrorFromErrno(errno);
    // The host's unlink goes by the permissions of the directory, not the file, so the read-only
    // bit has to be checked here.
    if (S_ISDIR(info.st_mode) || IsReadOnlyMode(info.st_mode)) return ErrorAccessDenied;
    if (unlink(host.path) != 0) return DosErrorFromErrno(errno);
    AfterDiskChange();
    return 0;
}

uint16_t DosRename(const char* from, const char* to) {
    HostPath source;
    HostPath target;
    if (uint16_t error = ResolveDosPath(from, source)) return error;
    if (uint16_t error = ResolveDosPath(to, target)) return error;
    if (source.drive != target.drive) return ErrorNotSameDevice;
    struct stat info;
    if (lstat(source.path, &info) != 0) return DosErrorFromErrno(errno);
    // The host would replace an existing target; DOS refuses (this also
    // covers a new name that differs from the old one only in letter case).
    if (lstat(target.path, &info) == 0) return ErrorAccessDenied;
    if (rename(source.path, target.path) != 0) return DosErrorFromErrno(errno);
    AfterDiskChange();
    return 0;
}

uint16_t DosMakeDir(const char* path) {
    HostPath host;
    if (uint16_t error = ResolveDosPath(path, host)) return error;
    struct stat info;
    if (lstat(host.path, &info) == 0) return ErrorAccessDenied;
    // ENOENT from mkdir means that a parent is missing, which is a path error here, not the usual
    // file not found.
    if (mkdir(host.path, 0777) != 0) return errno == ENOENT ? ErrorPathNotFound : DosErrorFromErrno(errno);
    AfterDiskChange();
    return 0;
}

uint16_t DosRemoveDir(const char* path) {
    HostPath host;
    if (uint16_t error = ResolveDosPath(path, host)) return error;
    struct stat info;
    if (stat(host.path, &info) != 0 || !S_ISDIR(info.st_mode)) return ErrorPathNotFound;
    struct stat current;
    // Device and inode identify the working directory however the path spells it.
    if (stat(".", &current) == 0 && current.st_dev == info.st_dev && current.st_ino == info.st_ino)
        return ErrorCurrentDirectory;
    if (host.atRoot) return ErrorAccessDenied;
    if (rmdir(host.path) != 0) return DosErrorFromErrno(errno);
    AfterDiskChange();
    return 0;
}

uint16_t DosGetAttributes(const char* path, uint8_t& attributes) {
    attributes = 0;
    HostPath host;
    if (uint16_t error = ResolveDosPath(path, host)) return error;
    struct stat info;
    if (stat(host.path, &info) != 0) return DosErrorFromErrno(errno);
    attributes = DosAttributesFromMode(info.st_mode);
    return 0;
}

uint16_t DosSetAttributes(const char* path, uint8_t attributes) {
    HostPath host;
    if (uint16_t error = ResolveDosPath(path, host)) return error;
    struct stat info;
    if (stat(host.path, &info) != 0) return DosErrorFromErrno(errno);
    if (S_ISDIR(info.st_mode)) return ErrorAccessDenied;
    // Only read-only has a counterpart here: the owner's write bit.
    mode_t mode = info.st_mode & 07777;
    // Setting read-only turns 0644 into 0444 and clearing it turns 0444 into 0644; the bits of
    // group and others are kept.
    mode = (attributes & AttrReadOnly) ? mode & ~S_IWUSR : mode | S_IWUSR;
    if (chmod(host.path, mode) != 0) return DosErrorFromErrno(errno);
    return 0;
}

// The caller's buffer must hold 128 bytes; after an error from ResolveDosPath it holds an empty
// string.
uint16_t DosTrueName(const char* path, char* out) {
    out[0] = '\0';
    HostPath host;
    if (uint16_t error = ResolveDosPath(path, host)) return error;
    // A directory that does not exist (yet) keeps the spelling it resolved to.
    char real[PATH_MAX];
    const char* name = realpath(host.path, real) != nullptr ? real : host.path;
    if (!DosPathFromHost(name, out, 128)) return ErrorPathNotFound;
    return 0;
}

// Host errno values in the DOS error numbers that callers expect.
#include <errno.h>

#include "host_internal.h"
#include "platform.h"

uint16_t DosErrorFromErrno(int error) {
    switch (error) {
    case 0:
        return 0;
    case ENOENT:
        return ErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ErrorPathNotFound;
    case EMFILE:
    case ENFILE:
        return ErrorTooManyOpenFiles;
    case EBADF:
        return ErrorInvalidHandle;
    case EXDEV:
        return ErrorNotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ErrorDiskFull;
    case ENOSYS:
        return ErrorInvalidFunction;
    default:
        // EACCES, EPERM, EROFS, EISDIR, EEXIST, ENOTEMPTY, EBUSY and anything
        // else the host may refuse with: DOS's answer to a refusal.
        return ErrorAccessDenied;
    }
}

// Starting another program: the DOS path mapped to the host, the command tail
// split into arguments, no shell in between.
#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host_internal.h"
#include "platform.h"

extern char** environ;

namespace {
constexpr size_t MaxTailLength = 126; // what DOS hands to the child
} // namespace


uint16_t DosExec(const char* path, const char* tail, uint16_t& status) {
    status = 0;
    HostPath host;
    if (uint16_t error = ResolveDosPath(path, host)) return error;
    struct stat info;
    if (stat(host.path, &info) != 0) return DosErrorFromErrno(errno);
    if (S_ISDIR(info.st_mode) || (info.st_mode & 0111) == 0) return ErrorAccessDenied;

    // The tail ends at a CR or after 126 characters, as the child sees it on DOS.
    char words[MaxTailLength + 1];
    size_t length = 0;
    while (tail[length] != '\0' && tail[length] != '\r' && length < MaxTailLength) {
        words[length] = tail[length];
        ++length;
    }
    words[length] = '\0';
    char* arguments[MaxTailLength / 2 + 3];
    int count = 0;
    arguments[count++] = host.path;
    for (char* p = words; *p != '\0';) {
        while (*p == ' ' || *p == '\t') *p++ = '\0';
        if (*p == '\0') break;
        arguments[count++] = p;
        while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    }
    arguments[count] = nullptr;

    // The child may change any directory while we wait.
    ForgetDirectoryListings();
    // Our own output must be out before the child's.
    fflush(stdout);
    fflush(stderr);
    pid_t child;
    int failure = posix_spawn(&child, host.path, nullptr, nullptr, arguments, environ);
    if (failure != 0) return failure == ENOEXEC ? ErrorInvalidFormat : DosErrorFromErrno(failure);
    int result;
    while (waitpid(child, &result, 0) < 0)
        if (errno != EINTR) return DosErrorFromErrno(errno);
    if (WIFEXITED(result))
        status = static_cast<uint16_t>(WEXITSTATUS(result) & 0xFF);
    else if (WIFSIGNALED(result))
        status = static_cast<uint16_t>(0x100 | WTERMSIG(result));
    return 0;
}

uint16_t DosExecSwapped(const char* path, const char* tail, uint16_t& status, uint8_t& swap) {
    swap = SwapNotNeeded;
    return DosExec(path, tail, status);
}

void DosRestoredVectors(uint8_t* vectors) {
    for (unsigned i = 0; i < 32; ++i) vectors[i] = 0;
}

// Start-up and end of a host program: the DOS view of the host, the
// arguments, the DOS version and the environment.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host_internal.h"
#include "host_platform.h"
#include "platform.h"

namespace {

// HostPlatformStart maps the drives first, because a working directory outside them ends the
// process with code 3 before arguments, keyboard or console are touched. It then fills the static
// argument table and the version, which the query functions further down only read. Until it has
// run, the argument count is 0 and the version is 5.0.
constexpr size_t ArgumentSpace = 8192;
constexpr uint16_t MaxArguments = 256;

char argumentText[ArgumentSpace];
// Offsets into argumentText, entry 0 for argument 1: the words "a" and "bcd" start at 0 and 2,
// each ending in its own NUL.
size_t argumentStart[MaxArguments];
uint16_t argumentCount = 0;
uint16_t version = 5;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The arguments are copied: a caller's argv need not outlive the call. Each
// is split at blanks and tabs, as DOS splits its command tail, so that a
// quoted "s @LIST" is two words here as it is under DOS, and an empty
// argument is none.
void KeepArguments(int argc, char** argv) {
    // Starting from zero lets a second start replace the earlier arguments instead of adding to
    // them.
    argumentCount = 0;
    size_t used = 0;
    for (int i = 1; i < argc; ++i) {
        for (const char* p = argv[i]; *p != '\0';) {
            if (IsBlank(*p)) {
                ++p;
                continue;
            }
            size_t length = 0;
            while (p[length] != '\0' && !IsBlank(p[length])) ++length;
            // The extra byte is for the NUL. At either limit this word and all later ones are
            // dropped whole, and those already kept stay valid.
            if (argumentCount == MaxArguments || used + length + 1 > ArgumentSpace) return;
            memcpy(argumentText + used, p, length);
            argumentText[used + length] = '\0';
            argumentStart[argumentCount++] = used;
            used += length + 1;
            p += length;
        }
    }
}

// DOSVERSION="M.NN" (2.11, 3.30) stands in for what DOS would report;
// anything else gives 5.0.
uint16_t VersionFromEnvironment() {
    const char* text = getenv("DOSVERSION");
    if (text == nullptr) return 5;
    unsigned major = 0, minor = 0;
    const char* p = text;
    // A digit must come first, so empty text and ".30" give 5, while "3" and "3." pass with minor
    // 0.
    if (*p < '0' || *p > '9') return 5;
    while (*p >= '0' && *p <= '9') major = major * 10 + static_cast<unsigned>(*p++ - '0');
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') minor = minor * 10 + static_cast<unsigned>(*p++ - '0');
    }
    if (*p != '\0' || major > 255 || minor > 255) return 5;
    // The minor number is taken as written: "3.30" gives 3 | 30 << 8 = 1E03h, but "3.3" gives
    // 0303h.
    return static_cast<uint16_t>(major | (minor << 8));
}

[[noreturn]] void RefuseWorkingDirectory(const char* program) {
    char cwd[PATH_MAX];
    const char* where = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "(unknown)";
    const char* driveC = getenv("DOSDRIVE_C");
    struct stat info;
    // Only a value that is set and names no directory gets this message; an unset or empty one
    // falls through to the general text below.
    if (driveC != nullptr && *driveC != '\0' && (stat(driveC, &info) != 0 || !S_ISDIR(info.st_mode))) {
        fprintf(stderr, "%s: DOSDRIVE_C names \"%s\", which is not a directory; drive C: cannot hold the\n"
                        "working directory %s.\n", program, driveC, where);
        fflush(stderr);
        exit(3);
    }
    fprintf(stderr,
            "%s: the working directory %s lies on no DOS drive (DOSDRIVE_C is %s%s%s).\n"
            "Run it from inside the directory of drive C:, or set DOSDRIVE_C (or DOSDRIVE_<letter>)\n"
            "to a directory that holds the working directory.\n",
            program, where, driveC != nullptr ? "\"" : "", driveC != nullptr ? driveC : "not set",
            driveC != nullptr ? "\"" : "");
    fflush(stderr);
    exit(3);
}

} // namespace

void HostPlatformStart(int argc, char** argv) {
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "program";
    const char* slash = strrchr(program, '/');
    if (slash != nullptr) program = slash + 1;
    if (!SetUpDrives()) RefuseWorkingDirectory(program);
    KeepArguments(argc, argv);
    version = VersionFromEnvironment();
    ResetKeyboard();
    ResetConsole();
}

[[noreturn]] void ExitProgram(uint16_t code) {
    SaveScreenFile();
    fflush(nullptr);
    // Only the low byte survives, so code 256 ends as 0.
    exit(code & 0xFF);
}

uint16_t ArgumentCount() { return argumentCount; }

void ArgumentAt(uint16_t index, char* out, uint16_t capacity) {
    if (capacity == 0) return;
    out[0] = '\0';
    // Arguments count from 1 but the table from 0; index 0 or one past the count leaves Out empty.
    if (index >= 1 && index <= argumentCount) CopyText(out, capacity, argumentText + argumentStart[index - 1]);
}

void ProgramPath(char* out, uint16_t capacity) {
    if (capacity == 0) return;
    // Emptied first, so that every early return below leaves an empty string.
    out[0] = '\0';
    // DOS 2 has no argument 0.
    if (DosMajorVersion() < 3) return;
    char executable[PATH_MAX];
    // readlink adds no NUL; asking for one byte less than the buffer keeps room for the one set
    // below.
    ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0) return;
    executable[length] = '\0';
    char dosPath[PATH_MAX];
    if (DosPathFromHost(executable, dosPath, sizeof dosPath)) CopyText(out, capacity, dosPath);
}

uint16_t DosVersion() { return version; }
uint8_t DosMajorVersion() { return static_cast<uint8_t>(version & 0xFF); }

bool GetEnvironment(const char* name, char* out, uint16_t capacity) {
    const char* value = getenv(name);
    // Cleared before the null test, so that an unset name leaves Out empty.
    if (capacity > 0) out[0] = '\0';
    if (value == nullptr) return false;
    CopyText(out, capacity, value);
    return true;
}

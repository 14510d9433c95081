// DOS drives on the host: drive C: is the directory named by DOSDRIVE_C (the
// host root when unset), any other drive L: the one named by DOSDRIVE_L. The
// current drive is the most specific drive that holds the working directory.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "host_internal.h"
#include "platform.h"

namespace {

struct Drive {
    bool mapped;
    char root[PATH_MAX];    // canonical host directory, no trailing "/" except for "/" itself
    char current[PATH_MAX]; // current directory below the root, "a/b", empty for the root
};

Drive drives[DriveCount];
uint8_t currentDrive = 3;

// The canonical form of a drive's host directory. A directory that does not
// exist is kept as written, so that paths on that drive fail later with 3.
void CanonicalRoot(const char* value, char* root) {
    char resolved[PATH_MAX];
    if (realpath(value, resolved) != nullptr) {
        CopyText(root, PATH_MAX, resolved);
        return;
    }
    CopyText(root, PATH_MAX, value);
    size_t length = strlen(root);
    while (length > 1 && root[length - 1] == '/') root[--length] = '\0';
}

// The part of HostPath below Root (without a leading "/"), or null when Root
// does not contain it.
const char* PathBelowRoot(const char* hostPath, const char* root) {
    if (strcmp(root, "/") == 0) return hostPath[0] == '/' ? hostPath + 1 : nullptr;
    size_t length = strlen(root);
    if (strncmp(hostPath, root, length) != 0) return nullptr;
    if (hostPath[length] == '\0') return hostPath + length;
    if (hostPath[length] == '/') return hostPath + length + 1;
    return nullptr;
}

// The index of the most specific mapped drive holding HostPath, or -1.
int DriveHolding(const char* hostPath, const char** below) {
    int best = -1;
    size_t bestLength = 0;
    for (int i = 0; i < DriveCount; ++i) {
        if (!drives[i].mapped) continue;
        const char* rest = PathBelowRoot(hostPath, drives[i].root);
        if (rest == nullptr) continue;
        size_t length = strlen(drives[i].root);
        if (best < 0 || length > bestLength) {
            best = i;
            bestLength = length;
            *below = rest;
        }
    }
    return best;
}

struct Piece {
    const char* text;
    size_t length;
};
constexpr int MaxPieces = 256;

// Splits Path at "\" and "/" and appends its components, resolving "." and
// ".." as DOS does before it looks at the disk ("..", at the root, stays there).
bool AddPieces(const char* path, Piece* pieces, int& count) {
    const char* p = path;
    while (*p != '\0') {
        while (*p == '\\' || *p == '/') ++p;
        const char* start = p;
        while (*p != '\0' && *p != '\\' && *p != '/') ++p;
        size_t length = static_cast<size_t>(p - start);
        if (length == 0 || (length == 1 && start[0] == '.')) continue;
        if (length == 2 && start[0] == '.' && start[1] == '.') {
            if (count > 0) --count;
            continue;
        }
        if (count == MaxPieces) return false;
        pieces[count++] = Piece{start, length};
    }
    return true;
}

} // namespace

bool SetUpDrives() {
    for (int i = 0; i < DriveCount; ++i) {
        Drive& drive = drives[i];
        char name[] = "DOSDRIVE_?";
        name[9] = static_cast<char>('A' + i);
        const char* value = getenv(name);
        if ((value == nullptr || *value == '\0') && i == 2) value = "/";
        drive.mapped = value != nullptr && *value != '\0';
        drive.root[0] = '\0';
        drive.current[0] = '\0';
        if (drive.mapped) CanonicalRoot(value, drive.root);
    }
    ForgetDirectoryListings();
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return false;
    const char* below = nullptr;
    int index = DriveHolding(cwd, &below);
    if (index < 0) return false;
    currentDrive = static_cast<uint8_t>(index + 1);
    CopyText(drives[index].current, PATH_MAX, below);
    return true;
}

uint16_t ResolveDosPath(const char* dosPath, HostPath& out) {
    const char* p = dosPath;
    uint8_t drive = currentDrive;
    if (isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        drive = static_cast<uint8_t>(toupper(static_cast<unsigned char>(p[0])) - 'A' + 1);
        p += 2;
    }
    const Drive& mapping = drives[drive - 1];
    struct stat info;
    if (!mapping.mapped || stat(mapping.root, &info) != 0 || !S_ISDIR(info.st_mode))
        return ErrorPathNotFound;

    Piece pieces[MaxPieces];
    int count = 0;
    bool absolute = *p == '\\' || *p == '/';
    if (!absolute && !AddPieces(mapping.current, pieces, count)) return ErrorPathNotFound;
    if (!AddPieces(p, pieces, count)) return ErrorPathNotFound;

    out.drive = drive;
    out.atRoot = count == 0;
    // With the host root as the drive, components are appended to "".
    size_t length = strcmp(mapping.root, "/") == 0 ? 0 : strlen(mapping.root);
    memcpy(out.path, mapping.root, length);
    out.path[length] = '\0';
    for (int i = 0; i < count; ++i) {
        const Piece& piece = pieces[i];
        if (piece.length > NAME_MAX || length + 1 + piece.length + 1 > sizeof out.path ||
            length + 1 + NAME_MAX + 1 > sizeof out.path)
            return ErrorPathNotFound;
        char name[NAME_MAX + 1];
        memcpy(name, piece.text, piece.length);
        name[piece.length] = '\0';
        bool last = i == count - 1;
        char* slot = out.path + length + 1;
        uint16_t lookup = FindEntryName(length == 0 ? "/" : out.path, name, !last, slot);
        if (lookup == NotFound) {
            if (!last) return ErrorPathNotFound;
            memcpy(slot, name, piece.length + 1);
        } else if (lookup != 0) {
            return lookup;
        }
        out.path[length] = '/';
        length += 1 + strlen(slot);
    }
    if (length == 0) {
        out.path[0] = '/';
        out.path[1] = '\0';
    }
    return 0;
}

unsigned short HostPathFromDos(const char* dosPath, char* out, unsigned capacity) {
    if (capacity > 0) out[0] = '\0';
    HostPath resolved;
    uint16_t error = ResolveDosPath(dosPath, resolved);
    if (error != 0) return error;
    if (strlen(resolved.path) >= capacity) return ErrorPathNotFound;
    CopyText(out, capacity, resolved.path);
    return 0;
}

bool DosPathFromHost(const char* hostPath, char* out, size_t capacity) {
    if (capacity > 0) out[0] = '\0';
    const char* below = nullptr;
    int index = DriveHolding(hostPath, &below);
    if (index < 0 || capacity < 4) return false;
    out[0] = static_cast<char>('A' + index);
    out[1] = ':';
    out[2] = '\\';
    size_t length = 3;
    for (const char* p = below; *p != '\0' && length + 1 < capacity; ++p)
        out[length++] = *p == '/' ? '\\' : static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    out[length] = '\0';
    return true;
}

bool CurrentDirectoryOnHost(uint8_t drive, char* out, size_t capacity) {
    if (drive < 1 || drive > DriveCount || !drives[drive - 1].mapped) return false;
    const Drive& mapping = drives[drive - 1];
    CopyText(out, capacity, mapping.root);
    if (mapping.current[0] == '\0') return true;
    size_t length = strlen(out);
    if (length > 0 && out[length - 1] != '/' && length + 1 < capacity) {
        out[length++] = '/';
        out[length] = '\0';
    }
    CopyText(out + length, capacity - length, mapping.current);
    return true;
}

uint16_t DosDiskFree(uint8_t drive, uint32_t& clusterBytes, uint32_t& freeClusters) {
    if (drive == 0) drive = currentDrive;
    if (drive > DriveCount || !drives[drive - 1].mapped) return ErrorInvalidDrive;
    struct statvfs info;
    if (statvfs(drives[drive - 1].root, &info) != 0) return ErrorInvalidDrive;
    unsigned long long blocks = info.f_bavail;
    clusterBytes = static_cast<uint32_t>(info.f_frsize);
    freeClusters = blocks > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(blocks);
    return 0;
}

uint8_t DosCurrentDrive() { return currentDrive; }

uint16_t DosCurrentDirectory(uint8_t drive, char* out) {
    out[0] = '\0';
    if (drive == 0) drive = currentDrive;
    if (drive > DriveCount || !drives[drive - 1].mapped) return ErrorInvalidDrive;
    size_t length = 0;
    for (const char* p = drives[drive - 1].current; *p != '\0' && length < 64; ++p)
        out[length++] = *p == '/' ? '\\' : static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    out[length] = '\0';
    return 0;
}

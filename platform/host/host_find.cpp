// Find first / find next with DOS wildcards and attribute masks.
//
// A search takes a snapshot of the matching names, sorted, when it starts,
// so that deleting or moving entries between calls (as callers do when they
// empty a directory) neither skips nor repeats one; each entry is looked at
// afresh when it is handed out. The snapshots live in a small table of
// slots; DosFindData.reserved names the slot and its serial number, and a
// search that is abandoned half-way is simply overwritten later.
//
// Only names that fit 8.3 are listed (the name field has no room for more);
// longer host names stay reachable by their full path.
#include <ctype.h>
#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "host_internal.h"
#include "platform.h"

namespace {

struct Search {
    bool active;
    uint32_t serial;
    uint8_t attributes;
    char directory[PATH_MAX];
    char* names;  // the snapshot, NUL-separated
    char** order; // the names in the order they are handed out
    size_t count;
    size_t next;
};

constexpr int SearchSlots = 16;
Search searches[SearchSlots];
uint32_t lastSerial = 0;

void Release(Search& search) {
    free(search.names);
    free(search.order);
    search = Search{};
}

bool IsDotEntry(const char* name) { return strcmp(name, ".") == 0 || strcmp(name, "..") == 0; }

// True for "." and "..", and for names of 1 to 8 characters with an optional
// extension of 1 to 3 after a single dot.
bool FitsEightThree(const char* name) {
    if (IsDotEntry(name)) return true;
    const char* dot = strchr(name, '.');
    size_t length = strlen(name);
    if (dot == nullptr) return length >= 1 && length <= 8;
    size_t base = static_cast<size_t>(dot - name);
    size_t extension = length - base - 1;
    return base >= 1 && base <= 8 && extension >= 1 && extension <= 3 && strchr(dot + 1, '.') == nullptr;
}

// The 11-character directory-entry form of a name or mask (name padded to 8,
// extension to 3, upper case), in which "*" fills the rest of its field with
// "?". Matching in this form gives DOS's rules: "?" also matches the padding,
// so "*.*" takes names without a dot and "*" takes only those.
void ToEntryForm(const char* text, char* form) {
    memset(form, ' ', 11);
    if (IsDotEntry(text)) {
        memcpy(form, text, strlen(text));
        return;
    }
    const char* p = text;
    int i = 0;
    for (; *p != '\0' && *p != '.'; ++p) {
        if (*p == '*')
            while (i < 8) form[i++] = '?';
        else if (i < 8)
            form[i++] = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    }
    if (*p != '.') return;
    i = 8;
    for (++p; *p != '\0' && *p != '.'; ++p) {
        if (*p == '*')
            while (i < 11) form[i++] = '?';
        else if (i < 11)
            form[i++] = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    }
}

bool MatchesMask(const char* maskForm, const char* name) {
    char nameForm[11];
    ToEntryForm(name, nameForm);
    for (int i = 0; i < 11; ++i)
        if (maskForm[i] != '?' && maskForm[i] != nameForm[i]) return false;
    return true;
}

// "." and ".." first, as in a DOS directory, then byte order.
int CompareNames(const void* a, const void* b) {
    const char* left = *static_cast<char* const*>(a);
    const char* right = *static_cast<char* const*>(b);
    bool leftDot = IsDotEntry(left);
    bool rightDot = IsDotEntry(right);
    if (leftDot != rightDot) return leftDot ? -1 : 1;
    return strcmp(left, right);
}

// Reads the names of Search.directory that match MaskForm. False when the
// host runs out of memory.
bool TakeSnapshot(Search& search, const char* maskForm, bool atRoot) {
    DIR* directory = opendir(search.directory);
    if (directory == nullptr) return false;
    size_t used = 0;
    size_t capacity = 0;
    bool ok = true;
    while (dirent* entry = readdir(directory)) {
        const char* name = entry->d_name;
        if (IsDotEntry(name) && (atRoot || (search.attributes & AttrDirectory) == 0)) continue;
        if (!FitsEightThree(name) || !MatchesMask(maskForm, name)) continue;
        size_t length = strlen(name) + 1;
        if (used + length > capacity) {
            size_t grown = capacity == 0 ? 1024 : capacity * 2;
            while (used + length > grown) grown *= 2;
            char* bigger = static_cast<char*>(realloc(search.names, grown));
            if (bigger == nullptr) {
                ok = false;
                break;
            }
            search.names = bigger;
            capacity = grown;
        }
        memcpy(search.names + used, name, length);
        used += length;
        ++search.count;
    }
    closedir(directory);
    if (!ok) return false;
    if (search.count == 0) return true;
    search.order = static_cast<char**>(malloc(search.count * sizeof(char*)));
    if (search.order == nullptr) return false;
    char* p = search.names;
    for (size_t i = 0; i < search.count; ++i) {
        search.order[i] = p;
        p += strlen(p) + 1;
    }
    qsort(search.order, search.count, sizeof(char*), CompareNames);
    return true;
}

void StampFromHost(time_t modified, DosFindData& data) {
    struct tm local;
    if (localtime_r(&modified, &local) == nullptr || local.tm_year < 80) {
        data.time = 0;
        data.date = (1 << 5) | 1; // 1 January 1980, the earliest DOS knows
        return;
    }
    data.time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    data.date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

// Hands out the next entry that still exists and that the attribute mask
// admits; 18 (and the slot freed) when none is left.
uint16_t NextEntry(Search& search, DosFindData& data) {
    while (search.next < search.count) {
        const char* name = search.order[search.next++];
        char full[PATH_MAX + NAME_MAX + 2];
        size_t length = strlen(search.directory);
        memcpy(full, search.directory, length);
        if (length == 0 || full[length - 1] != '/') full[length++] = '/';
        memcpy(full + length, name, strlen(name) + 1);
        struct stat info;
        if (stat(full, &info) != 0) continue;
        bool isDirectory = S_ISDIR(info.st_mode);
        if (isDirectory && (search.attributes & AttrDirectory) == 0) continue;
        if (!isDirectory && !S_ISREG(info.st_mode)) continue;
        data.attribute = DosAttributesFromMode(info.st_mode);
        StampFromHost(info.st_mtime, data);
        data.size = isDirectory ? 0 : info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(info.st_size);
        memset(data.name, 0, sizeof data.name);
        memcpy(data.name, name, strlen(name) < 12 ? strlen(name) : 12);
        return 0;
    }
    Release(search);
    return ErrorNoMoreFiles;
}

Search& FreeSlot(int& index) {
    index = 0;
    for (int i = 0; i < SearchSlots; ++i) {
        if (!searches[i].active) {
            index = i;
            return searches[i];
        }
        if (searches[i].serial < searches[index].serial) index = i;
    }
    Release(searches[index]);
    return searches[index];
}

} // namespace

uint16_t DosFindFirst(const char* mask, uint8_t attributes, DosFindData& data) {
    memset(&data, 0, sizeof data);
    // Exactly the volume bit asks for the label alone, and the host has none.
    if (attributes == AttrVolume) return ErrorNoMoreFiles;

    // The directory part keeps its trailing "\" so that "C:\*.*" stays in the root.
    size_t split = 0;
    for (size_t i = 0; mask[i] != '\0'; ++i)
        if (mask[i] == '\\' || mask[i] == '/') split = i + 1;
    if (split == 0 && isalpha(static_cast<unsigned char>(mask[0])) && mask[1] == ':') split = 2;
    char directoryPart[PATH_MAX];
    if (split >= sizeof directoryPart) return ErrorPathNotFound;
    memcpy(directoryPart, mask, split);
    directoryPart[split] = '\0';

    HostPath directory;
    if (ResolveDosPath(directoryPart, directory) != 0) return ErrorPathNotFound;
    struct stat info;
    if (stat(directory.path, &info) != 0 || !S_ISDIR(info.st_mode)) return ErrorPathNotFound;

    int index = 0;
    Search& search = FreeSlot(index);
    search.active = true;
    search.serial = ++lastSerial;
    search.attributes = attributes;
    memcpy(search.directory, directory.path, strlen(directory.path) + 1);
    char maskForm[11];
    ToEntryForm(mask + split, maskForm);
    if (!TakeSnapshot(search, maskForm, directory.atRoot)) {
        Release(search);
        return ErrorNoMoreFiles;
    }
    data.reserved[0] = static_cast<uint8_t>(index + 1);
    memcpy(&data.reserved[1], &search.serial, sizeof search.serial);
    return NextEntry(search, data);
}

uint16_t DosFindNext(DosFindData& data) {
    int index = data.reserved[0] - 1;
    uint32_t serial;
    memcpy(&serial, &data.reserved[1], sizeof serial);
    if (index < 0 || index >= SearchSlots || !searches[index].active || searches[index].serial != serial)
        return ErrorNoMoreFiles;
    return NextEntry(searches[index], data);
}

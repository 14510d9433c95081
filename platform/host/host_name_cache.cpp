// Finding a DOS name in a host directory without regard to case.
//
// A name that is not on disk as written would otherwise cost a reading of
// the whole directory, and the bridge asks for many such names in a growing
// inbound directory. So the listings of the directories last looked at are
// kept, each as a table from the name in folded case to the names on disk.
// The kernel tells us of every entry that appears, goes or is renamed in a
// kept directory (inotify), whoever did it, and the listing follows; a
// directory that is itself removed, moved or replaced is forgotten. When the
// host cannot watch a directory, it is read every time, as before.
//
// Nothing is kept while a child program runs: all listings go before DosExec
// starts it, so that its changes need not come through the event queue.
#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host_internal.h"

namespace {

constexpr uint32_t WatchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t ListingGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

// One name on disk; the name's bytes follow the node in the same block.
struct NameNode {
    NameNode* next;
    uint32_t hash;
};

struct Listing {
    bool used;
    int watch;
    dev_t device;
    ino_t inode;
    uint64_t lastUse;
    char* path;
    NameNode** buckets; // a power of two of them
    size_t bucketCount;
    size_t count;
};

constexpr int ListingSlots = 16;
Listing listings[ListingSlots];
int events = -1; // the inotify descriptor; -1 while nothing is kept
uint64_t useCounter = 0;

char* NameOf(NameNode* node) { return reinterpret_cast<char*>(node + 1); }

uint32_t FoldedHash(const char* name) {
    uint32_t hash = 2166136261u;
    for (const char* p = name; *p != '\0'; ++p) hash = (hash ^ static_cast<unsigned char>(DosUpper(*p))) * 16777619u;
    return hash;
}

bool SameFolded(const char* a, const char* b) {
    for (; *a != '\0' && DosUpper(*a) == DosUpper(*b); ++a, ++b) {
    }
    return *a == *b;
}

NameNode** Bucket(Listing& listing, uint32_t hash) { return &listing.buckets[hash & (listing.bucketCount - 1)]; }

void Drop(Listing& listing, bool removeWatch) {
    if (!listing.used) return;
    for (size_t i = 0; i < listing.bucketCount; ++i) {
        for (NameNode* node = listing.buckets[i]; node != nullptr;) {
            NameNode* next = node->next;
            free(node);
            node = next;
        }
    }
    free(listing.buckets);
    free(listing.path);
    // A directory seen under two paths has one watch: the other listing then
    // goes too, when the kernel confirms the removal (IN_IGNORED).
    if (removeWatch && events >= 0) inotify_rm_watch(events, listing.watch);
    listing = Listing{};
}

// Doubles the buckets when the names outnumber them. False when out of memory.
bool MakeRoom(Listing& listing) {
    if (listing.count < listing.bucketCount) return true;
    size_t grown = listing.bucketCount * 2;
    NameNode** buckets = static_cast<NameNode**>(calloc(grown, sizeof(NameNode*)));
    if (buckets == nullptr) return false;
    for (size_t i = 0; i < listing.bucketCount; ++i) {
        for (NameNode* node = listing.buckets[i]; node != nullptr;) {
            NameNode* next = node->next;
            NameNode** head = &buckets[node->hash & (grown - 1)];
            node->next = *head;
            *head = node;
            node = next;
        }
    }
    free(listing.buckets);
    listing.buckets = buckets;
    listing.bucketCount = grown;
    return true;
}

// Adds Name unless it is there. False when out of memory.
bool AddName(Listing& listing, const char* name) {
    uint32_t hash = FoldedHash(name);
    for (NameNode* node = *Bucket(listing, hash); node != nullptr; node = node->next)
        if (node->hash == hash && strcmp(NameOf(node), name) == 0) return true;
    if (!MakeRoom(listing)) return false;
    size_t length = strlen(name);
    NameNode* node = static_cast<NameNode*>(malloc(sizeof(NameNode) + length + 1));
    if (node == nullptr) return false;
    node->hash = hash;
    memcpy(NameOf(node), name, length + 1);
    NameNode** head = Bucket(listing, hash);
    node->next = *head;
    *head = node;
    ++listing.count;
    return true;
}

void RemoveName(Listing& listing, const char* name) {
    uint32_t hash = FoldedHash(name);
    for (NameNode** link = Bucket(listing, hash); *link != nullptr; link = &(*link)->next) {
        NameNode* node = *link;
        if (node->hash != hash || strcmp(NameOf(node), name) != 0) continue;
        *link = node->next;
        free(node);
        --listing.count;
        return;
    }
}

void ApplyEvent(const inotify_event& event) {
    for (Listing& listing : listings) {
        if (!listing.used || listing.watch != event.wd) continue;
        if (event.mask & ListingGone) {
            Drop(listing, (event.mask & IN_IGNORED) == 0);
        } else if (event.len == 0) {
            continue;
        } else if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            if (!AddName(listing, event.name)) Drop(listing, true);
        } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
            RemoveName(listing, event.name);
        }
    }
}

// Brings every listing up to date with what happened since; forgets them all
// when the kernel lost events.
void TakeEvents() {
    if (events < 0) return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t got = read(events, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return;
        if (got <= 0) {
            ForgetDirectoryListings();
            return;
        }
        for (ssize_t at = 0; at < got;) {
            const inotify_event& event = *reinterpret_cast<const inotify_event*>(buffer + at);
            if (event.mask & IN_Q_OVERFLOW) {
                ForgetDirectoryListings();
                return;
            }
            ApplyEvent(event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
}

// Reads Dir into the free Listing, watched from before the reading on so
// that nothing that happens meanwhile is missed. False when the host
// cannot watch or read it, or runs out of memory.
bool ReadListing(Listing& listing, const char* dir, const struct stat& info) {
    int watch = inotify_add_watch(events, dir, WatchedEvents);
    if (watch < 0) return false;
    listing.used = true;
    listing.watch = watch;
    listing.device = info.st_dev;
    listing.inode = info.st_ino;
    listing.lastUse = ++useCounter;
    listing.path = strdup(dir);
    listing.bucketCount = 64;
    listing.buckets = static_cast<NameNode**>(calloc(listing.bucketCount, sizeof(NameNode*)));
    DIR* directory = listing.path != nullptr && listing.buckets != nullptr ? opendir(dir) : nullptr;
    bool ok = directory != nullptr;
    while (ok) {
        dirent* entry = readdir(directory);
        if (entry == nullptr) break;
        ok = AddName(listing, entry->d_name);
    }
    if (directory != nullptr) closedir(directory);
    if (!ok) Drop(listing, true);
    return ok;
}

// The up-to-date listing of Dir, or null when there is none to be had.
Listing* ListingOf(const char* dir) {
    if (events < 0) events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (events < 0) return nullptr;
    TakeEvents();
    struct stat info;
    if (events < 0 || stat(dir, &info) != 0) return nullptr;
    Listing* oldest = &listings[0];
    for (Listing& listing : listings) {
        if (listing.used && strcmp(listing.path, dir) == 0) {
            // The path may lead to another directory now (one above it moved).
            if (listing.device == info.st_dev && listing.inode == info.st_ino) {
                listing.lastUse = ++useCounter;
                return &listing;
            }
            Drop(listing, true);
        }
        if (!listing.used) {
            oldest = &listing;
        } else if (oldest->used && listing.lastUse < oldest->lastUse) {
            oldest = &listing;
        }
    }
    Drop(*oldest, true);
    return ReadListing(*oldest, dir, info) ? oldest : nullptr;
}

// Dir + "/" + Name into Full (PATH_MAX); false when it does not fit.
bool JoinPath(const char* dir, const char* name, char* full) {
    size_t dirLength = strlen(dir);
    size_t nameLength = strlen(name);
    if (dirLength + 1 + nameLength + 1 > PATH_MAX) return false;
    memcpy(full, dir, dirLength);
    full[dirLength] = '/';
    memcpy(full + dirLength + 1, name, nameLength + 1);
    return true;
}

bool IsDirectory(const char* dir, const char* name) {
    char full[PATH_MAX];
    struct stat info;
    return JoinPath(dir, name, full) && stat(full, &info) == 0 && S_ISDIR(info.st_mode);
}

// The first name in byte order that equals Name but for letter case (and is
// a directory, if asked) into Found.
bool Choose(const char* dir, const char* name, bool wantDirectory, const char* candidate, bool any,
            char* found) {
    if (!SameFolded(candidate, name)) return false;
    if (any && strcmp(candidate, found) >= 0) return false;
    if (wantDirectory && !IsDirectory(dir, candidate)) return false;
    memcpy(found, candidate, strlen(candidate) + 1);
    return true;
}

uint16_t LookUpInListing(Listing& listing, const char* name, bool wantDirectory, char* found) {
    uint32_t hash = FoldedHash(name);
    bool any = false;
    for (NameNode* node = *Bucket(listing, hash); node != nullptr; node = node->next)
        if (node->hash == hash && Choose(listing.path, name, wantDirectory, NameOf(node), any, found)) any = true;
    return any ? 0 : NotFound;
}

uint16_t LookUpByReading(const char* dir, const char* name, bool wantDirectory, char* found) {
    DIR* directory = opendir(dir);
    if (directory == nullptr)
        return errno == EMFILE || errno == ENFILE || errno == ENOMEM ? DosErrorFromErrno(errno) : NotFound;
    bool any = false;
    while (dirent* entry = readdir(directory))
        if (Choose(dir, name, wantDirectory, entry->d_name, any, found)) any = true;
    closedir(directory);
    return any ? 0 : NotFound;
}

} // namespace

void ForgetDirectoryListings() {
    for (Listing& listing : listings) Drop(listing, false);
    if (events >= 0) close(events);
    events = -1;
}

uint16_t FindEntryName(const char* dir, const char* name, bool wantDirectory, char* found) {
    char full[PATH_MAX];
    if (!JoinPath(dir, name, full)) return NotFound;
    struct stat info;
    bool exists = wantDirectory ? stat(full, &info) == 0 && S_ISDIR(info.st_mode) : lstat(full, &info) == 0;
    if (exists) {
        memcpy(found, name, strlen(name) + 1);
        return 0;
    }
    if (Listing* listing = ListingOf(dir)) return LookUpInListing(*listing, name, wantDirectory, found);
    return LookUpByReading(dir, name, wantDirectory, found);
}

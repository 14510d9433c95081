// What the pieces of the host backend share among themselves (not part of the
// DOS services).
#pragma once

#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

// Text into Out of Capacity bytes, cut to Capacity - 1 characters and ended
// with NUL, as the DOS backend's copies of DOS strings are.
inline void CopyText(char* out, size_t capacity, const char* text) {
    if (capacity == 0) return;
    size_t length = strlen(text);
    if (length >= capacity) length = capacity - 1;
    memcpy(out, text, length);
    out[length] = '\0';
}

// ---- Drives (host_drives.cpp) ---------------------------------------------

inline constexpr int DriveCount = 26;

// A DOS path mapped onto the host.
struct HostPath {
    uint8_t drive;       // 1 = A:
    bool atRoot;         // the path names the drive's root directory
    char path[PATH_MAX]; // absolute host path
};

// Reads DOSDRIVE_C and DOSDRIVE_<L> and takes the current drive and
// directory from the working directory. False when the working directory
// lies outside every mapped drive.
bool SetUpDrives();
// Maps a DOS path onto the host: "." and ".." resolved textually, existing
// components found case-insensitively (an exact match first), a missing last
// component taken as given. 3 for an unmapped drive, a missing drive root or
// a missing directory on the way.
uint16_t ResolveDosPath(const char* dosPath, HostPath& out);
// The DOS path (upper case, "C:\DIR\NAME") of an absolute host path; false
// when it lies outside every mapped drive.
bool DosPathFromHost(const char* hostPath, char* out, size_t capacity);
// The host directory of Drive's current directory (Drive 1 = A:); false for
// an unmapped drive.
bool CurrentDirectoryOnHost(uint8_t drive, char* out, size_t capacity);

// ---- Names (host_name_cache.cpp) -----------------------------------------

inline constexpr uint16_t NotFound = 0xFFFF;

// DOS's upper case of a name's letter: a to z only, whatever the locale.
inline char DosUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Looks Name up in the host directory Dir: an exact match first, then the
// first (in byte order) that differs only in letter case and, when
// WantDirectory, is a directory. Found receives the name as it is on disk.
// Returns 0, NotFound, or the DOS error of a directory that could not be read
// for want of resources (a directory we may not list just hides its case
// variants).
uint16_t FindEntryName(const char* dir, const char* name, bool wantDirectory, char* found);
// Forgets what is known of the directories' contents: before another program
// runs, and when the drives are set up again.
void ForgetDirectoryListings();

// ---- Errors (host_errors.cpp) ---------------------------------------------

// The DOS error number that stands for a failed host call's errno.
uint16_t DosErrorFromErrno(int error);

// ---- Files (host_attributes.cpp) ------------------------------------------

// The DOS attributes of a host entry's stat mode: 10h for a directory, 20h
// for anything else, plus 01h when the owner may not write it.
uint8_t DosAttributesFromMode(unsigned mode);
// True when the owner write bit is clear. Checked by hand because the
// superuser may write anything, and DOS would still refuse.
bool IsReadOnlyMode(unsigned mode);

// ---- Console and keyboard -------------------------------------------------

// Blank screen, full window, attribute 07h; then the screen file named by
// DOSSCREEN when it exists.
void ResetConsole();
// Writes the screen to the file named by DOSSCREEN, when it is set.
void SaveScreenFile();
// Forgets what the keyboard reader knew about earlier input.
void ResetKeyboard();
// Copies text to standard output, unbuffered.
void WriteToStdout(const char* text, size_t length);
// Console output that goes to the screen only (what a terminal has already
// echoed need not reach standard output again).
void PutOnScreen(const char* text, uint16_t length);

// ---- Program (host_start.cpp) ---------------------------------------------

// The emulated DOS version's major number.
uint8_t DosMajorVersion();

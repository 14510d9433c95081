// Untyped files with 1-byte records, for the installer's copies and sizes.
// Every call records a failure in the I/O error latch; strict callers follow
// it with CheckIo.
#pragma once

#include "bounded_string.h"
#include "../platform/platform.h"

struct BinaryFile {
    uint16_t handle;
    bool isOpen;
};

// A character device (CON, NUL, ...) is refused as a missing file (2).
//
// Opens an existing Path with the access Mode: OpenRead, OpenWrite or
// OpenReadWrite.
void BinaryOpen(BinaryFile& file, TextView path, uint8_t mode);
// Creates Path, replacing an existing file.
void BinaryCreate(BinaryFile& file, TextView path);
// Reads up to Count bytes; returns how many were read (0 on failure).
uint16_t BinaryRead(BinaryFile& file, void* buffer, uint16_t count);
// Writes Count bytes; fewer taken by the disk is a failure (ErrorDiskFull).
void BinaryWrite(BinaryFile& file, const void* buffer, uint16_t count);
// Size in bytes (-1 on failure); the position is kept.
int32_t BinarySize(BinaryFile& file);
void BinaryClose(BinaryFile& file);

// The size of the file Path, opened, measured and closed; a failure of any
// step is a run-time error (CheckIo).
int32_t FileSizeOf(TextArg path);

// Opens the file Name with the access Mode, or creates it when Create, into
// Handle; a character device (CON, AUX, NUL, ...) is no file and counts as
// missing (2): reading CON would wait for a keyboard that nobody watches.
// Returns the DOS error, which the caller notes in the I/O error latch. The
// one open of every file type (inline: each caller keeps its own few bytes).
// An existing file is opened at one lookup of its directory (DosOpenFile
// asks the open handle whether it is a device).
__attribute__((always_inline)) inline uint16_t OpenFileHandle(const char* name, bool create, uint8_t mode, uint16_t& handle) {
    if (!create) return DosOpenFile(name, mode, handle);
    if (DosIsDevice(name)) return ErrorFileNotFound;
    return DosCreate(name, handle);
}

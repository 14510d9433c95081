// Untyped files with 1-byte records, for the installer's copies and sizes.
// Every call records a failure in the I/O error latch; strict callers follow
// it with CheckIo.
#pragma once

#include "bounded_string.h"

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

/*
 * Unbuffered binary files over DOS handles, with failures noted in the shared I/O error latch.
 * While IoErrorLatch is set, opening, creating, reading, writing and sizing make no DOS call, so a
 * caller can run several steps and check once. Closing ignores the latch, so an open handle is
 * still given back.
 */
#include "binary_file.h"

#include "io_error.h"
#include "platform.h"
#include "text.h"

void BinaryOpen(BinaryFile& file, TextView path, uint8_t mode) {
    file.isOpen = false;
    if (IoErrorLatch != 0) return;
    uint16_t error = OpenFileHandle(ToCText(path).chars, false, mode, file.handle);
    NoteIoError(error);
    file.isOpen = error == 0;
}

void BinaryCreate(BinaryFile& file, TextView path) {
    file.isOpen = false;
    if (IoErrorLatch != 0) return;
    uint16_t error = OpenFileHandle(ToCText(path).chars, true, 0, file.handle);
    NoteIoError(error);
    file.isOpen = error == 0;
}

uint16_t BinaryRead(BinaryFile& file, void* buffer, uint16_t count) {
    if (IoErrorLatch != 0) return 0;
    if (!file.isOpen) {
        NoteIoError(ErrorInvalidHandle);
        return 0;
    }
    uint16_t done = 0;
    uint16_t error = DosRead(file.handle, buffer, count, done);
    NoteIoError(error);
    // 0 means end of file as well as failure; only the latch tells them apart.
    return error == 0 ? done : 0;
}

void BinaryWrite(BinaryFile& file, const void* buffer, uint16_t count) {
    if (IoErrorLatch != 0) return;
    if (!file.isOpen) {
        NoteIoError(ErrorInvalidHandle);
        return;
    }
    if (count == 0) return; // a write of 0 bytes would truncate the file
    uint16_t done = 0;
    uint16_t error = DosWrite(file.handle, buffer, count, done);
    // DOS reports a full disk as success with a short count: 200 of 512 bytes written becomes
    // ErrorDiskFull.
    if (error == 0 && done < count) error = ErrorDiskFull;
    NoteIoError(error);
}

int32_t BinarySize(BinaryFile& file) {
    if (IoErrorLatch != 0) return -1;
    if (!file.isOpen) {
        NoteIoError(ErrorInvalidHandle);
        return -1;
    }
    uint32_t here = 0;
    uint32_t size = 0;
    uint32_t back = 0;
    // The end's offset is the size; the old position is restored so the next read or write carries
    // on there.
    uint16_t error = DosSeek(file.handle, 0, SeekFromCurrent, here);
    if (error == 0) error = DosSeek(file.handle, 0, SeekFromEnd, size);
    if (error == 0) error = DosSeek(file.handle, static_cast<int32_t>(here), SeekFromStart, back);
    NoteIoError(error);
    return error == 0 ? static_cast<int32_t>(size) : -1;
}

void BinaryClose(BinaryFile& file) {
    if (!file.isOpen) {
        NoteIoError(ErrorInvalidHandle);
        return;
    }
    NoteIoError(DosClose(file.handle));
    // Cleared even if DosClose failed, so a second close cannot hit a handle DOS has since reused.
    file.isOpen = false;
}

int32_t FileSizeOf(TextArg path) {
    BinaryFile file;
    BinaryOpen(file, path, OpenRead);
    CheckIo("FileSizeOf/open", path);
    int32_t size = BinarySize(file);
    CheckIo("FileSizeOf/size", path);
    BinaryClose(file);
    CheckIo("FileSizeOf/close", path);
    return size;
}

#include "text_file.h"

#include "binary_file.h"
#include "files.h"
#include "io_error.h"
#include "platform.h"
#include "text.h"

static const char CtrlZ = 0x1A;

// While an error is pending every file operation is skipped, so that nothing
// more is changed on disk before the next strict check ends the run.
static bool Blocked() {
    return IoErrorLatch != 0;
}

static void Start(TextFile& file, uint16_t handle, bool writing) {
    file.handle = handle;
    file.isOpen = true;
    file.writing = writing;
    file.ended = false;
    file.position = 0;
    file.filled = 0;
}

// Opens Path with Mode, or creates it when Create (OpenFileHandle: a device
// counts as missing). True when Handle is open.
static bool OpenHandle(TextView path, bool create, uint8_t mode, uint16_t& handle) {
    if (Blocked()) return false;
    uint16_t error = OpenFileHandle(ToCText(path).chars, create, mode, handle);
    NoteIoError(error);
    return error == 0;
}

void TextReset(TextFile& file, TextView path) {
    file.isOpen = false;
    uint16_t handle = 0;
    if (OpenHandle(path, false, OpenRead, handle)) Start(file, handle, false);
}

void TextRewrite(TextFile& file, TextView path) {
    file.isOpen = false;
    uint16_t handle = 0;
    if (OpenHandle(path, true, OpenWrite, handle)) Start(file, handle, true);
}

void TextAppend(TextFile& file, TextView path) {
    file.isOpen = false;
    uint16_t handle = 0;
    if (!OpenHandle(path, false, OpenReadWrite, handle)) return;
    // Append after the text: an editor may have left a Ctrl-Z at the end, and
    // whatever follows it would be invisible to every reader.
    uint32_t size = 0;
    uint16_t error = DosSeek(handle, 0, SeekFromEnd, size);
    uint32_t tail = size < 128 ? size : 128;
    if (error == 0 && tail > 0) {
        uint32_t at = 0;
        char block[128];
        uint16_t got = 0;
        error = DosSeek(handle, static_cast<int32_t>(size - tail), SeekFromStart, at);
        if (error == 0) error = DosRead(handle, block, static_cast<uint16_t>(tail), got);
        bool cut = false;
        for (uint16_t i = 0; error == 0 && i < got && !cut; ++i) {
            if (block[i] == CtrlZ) {
                uint16_t none = 0;
                error = DosSeek(handle, static_cast<int32_t>(at + i), SeekFromStart, size);
                if (error == 0) error = DosWrite(handle, block, 0, none);
                cut = true;
            }
        }
        // Reading the tail left us at the end already, but DOSBox, on a full
        // FAT disk, then writes the new lines into the middle of the file; an
        // explicit seek to the end avoids that.
        if (error == 0 && !cut) error = DosSeek(handle, 0, SeekFromEnd, size);
    }
    NoteIoError(error);
    if (error != 0) {
        DosClose(handle);
        return;
    }
    Start(file, handle, true);
}

// Reading: makes sure a byte is buffered unless the file has ended.
static bool Fill(TextFile& file) {
    if (file.ended) return false;
    if (file.position < file.filled) return true;
    uint16_t got = 0;
    uint16_t error = Blocked() ? 0 : DosRead(file.handle, file.buffer, sizeof file.buffer, got);
    NoteIoError(error);
    file.position = 0;
    file.filled = got;
    if (error != 0 || got == 0) {
        file.ended = true;
        return false;
    }
    return true;
}

static bool AtEnd(TextFile& file) {
    if (!Fill(file)) return true;
    if (file.buffer[file.position] == CtrlZ) {
        file.ended = true;
        return true;
    }
    return false;
}

bool TextEof(TextFile& file) {
    if (!file.isOpen || file.writing) return true;
    return AtEnd(file);
}

void TextReadLine(TextFile& file, TextSpan line) {
    *line.length = 0;
    if (!file.isOpen || file.writing) {
        NoteIoError(ErrorInvalidHandle);
        return;
    }
    while (!AtEnd(file)) {
        char c = file.buffer[file.position++];
        if (c == '\r') {
            if (!AtEnd(file) && file.buffer[file.position] == '\n') ++file.position;
            return;
        }
        // Characters beyond the capacity are skipped, up to the line end.
        if (*line.length < line.capacity) line.chars[(*line.length)++] = c;
    }
}

static void Flush(TextFile& file) {
    if (file.filled == 0) return;
    uint16_t done = 0;
    uint16_t error = Blocked() ? 0 : DosWrite(file.handle, file.buffer, file.filled, done);
    if (error == 0 && !Blocked() && done < file.filled) error = ErrorDiskFull;
    NoteIoError(error);
    file.filled = 0;
}

static void Put(TextFile& file, const char* bytes, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        if (file.filled == sizeof file.buffer) Flush(file);
        file.buffer[file.filled++] = bytes[i];
    }
}

void TextWriteLine(TextFile& file, TextView line) {
    if (Blocked()) return;
    if (!file.isOpen || !file.writing) {
        NoteIoError(ErrorInvalidHandle);
        return;
    }
    Put(file, line.chars, line.length);
    Put(file, "\r\n", 2);
}

void TextClose(TextFile& file) {
    if (!file.isOpen) {
        NoteIoError(ErrorInvalidHandle);
        return;
    }
    if (file.writing) Flush(file);
    // The handle is given back even while an error is pending.
    uint16_t error = DosClose(file.handle);
    NoteIoError(error);
    file.isOpen = false;
}

void TextAppendOrCreate(TextFile& file, TextView path) {
    if (FileExists(path)) {
        TextAppend(file, path);
    } else {
        TextRewrite(file, path);
    }
}

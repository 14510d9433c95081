// Text files as the programs read and write them: lines end in CR LF when
// written; when read, a line ends at CR with an optional LF after it, the
// part of a line beyond the reader's capacity is skipped, and the file ends
// at its physical end or at the first Ctrl-Z (1Ah).
//
// Every call records a failure in the I/O error latch and returns; a strict
// caller follows it with CheckIo. Files are opened, used and closed inside one
// procedure.
#pragma once

#include "bounded_string.h"

struct TextFile {
    uint16_t handle;
    // False until an open succeeds: a procedure may close, or test, a file
    // that an earlier failure kept it from opening.
    bool isOpen = false;
    bool writing;
    bool ended;       // reading: physical end or Ctrl-Z reached
    uint16_t position; // next byte of Buffer
    uint16_t filled;   // bytes in Buffer
    char buffer[128];
};

// A character device (CON, NUL, ...) is refused as a missing file (2).
//
// Opens Path for reading.
void TextReset(TextFile& file, TextView path);
// Creates Path, replacing an existing file, for writing.
void TextRewrite(TextFile& file, TextView path);
// Opens an existing Path for writing at its end.
void TextAppend(TextFile& file, TextView path);
// TextAppend when Path is a file, otherwise TextRewrite. (The bridge's
// resident code spells it out: a call of its own there costs 16 bytes.)
void TextAppendOrCreate(TextFile& file, TextView path);
// True at the physical end or at the first Ctrl-Z (also for a file that is
// not open for reading).
bool TextEof(TextFile& file);
// Reads the next line into Line (cut to its capacity, the rest of the line
// skipped); at the end of the file Line becomes empty.
void TextReadLine(TextFile& file, TextSpan line);
// Writes Line and CR LF; nothing while the latch holds an error. A write that
// the disk takes only in part is a failure (ErrorDiskFull).
void TextWriteLine(TextFile& file, TextView line);
// Flushes what is buffered and closes; a file that is not open is an error 6.
void TextClose(TextFile& file);

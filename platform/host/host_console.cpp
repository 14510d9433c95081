// The text console: an 80 x 25 cell buffer laid out as DOS video memory
// (character, attribute, row by row) that console writes update as a DOS
// text window would, with every write also copied to standard output.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "host_internal.h"
#include "platform.h"

namespace {

// Keeps a picture of a text screen in memory, in step with what goes to standard output.
// ConsoleWrite sends text to both, while PutOnScreen changes only the cells. The window, cursor
// and attribute are shared state, and the functions that move the cursor keep it inside the
// window, because Cell checks no bounds. ResetConsole can load the cells from the file named by
// DOSSCREEN and SaveScreenFile writes them there, so one run can continue on the screen of
// another.
constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr uint8_t StartAttribute = 0x07;

static_assert(ScreenBytes == Columns * Rows * 2, "a character and an attribute byte a cell");
uint8_t screen[ScreenBytes];
// Window and cursor, 0-based screen coordinates; the window is inclusive.
int windowLeft = 0, windowTop = 0, windowRight = Columns - 1, windowBottom = Rows - 1;
int cursorX = 0, cursorY = 0;
uint8_t attribute = StartAttribute;

// Column 5 of row 2 starts at byte (2 * 80 + 5) * 2 = 330; the caller must keep x and y on the
// screen.
uint8_t* Cell(int x, int y) { return screen + (y * Columns + x) * 2; }

void BlankRow(int y) {
    for (int x = windowLeft; x <= windowRight; ++x) {
        Cell(x, y)[0] = ' ';
        Cell(x, y)[1] = attribute;
    }
}

// Leaves the column alone; on the window's last row it scrolls the window instead of moving the
// cursor.
void LineFeed() {
    if (cursorY < windowBottom) {
        ++cursorY;
        return;
    }
    size_t width = static_cast<size_t>(windowRight - windowLeft + 1) * 2;
    // Going from the top down copies each row before it is overwritten, and cells beside the
    // window stay as they are.
    for (int y = windowTop; y < windowBottom; ++y) memcpy(Cell(windowLeft, y), Cell(windowLeft, y + 1), width);
    BlankRow(windowBottom);
}

// Looks at the full screen width, not the window, and ignores attributes, so a coloured row
// without text counts as blank.
bool IsBlankRow(int y) {
    for (int x = 0; x < Columns; ++x)
        if (Cell(x, y)[0] != ' ' && Cell(x, y)[0] != 0) return false;
    return true;
}

const char* ScreenFileName() {
    const char* name = getenv("DOSSCREEN");
    return name != nullptr && *name != '\0' ? name : nullptr;
}

} // namespace

void WriteToStdout(const char* text, size_t length) {
    while (length > 0) {
        ssize_t put = write(STDOUT_FILENO, text, length);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return; // nobody is listening: the screen still has it
        text += put;
        length -= static_cast<size_t>(put);
    }
}

void ResetConsole() {
    for (size_t i = 0; i < ScreenBytes; i += 2) {
        screen[i] = ' ';
        screen[i + 1] = StartAttribute;
    }
    windowLeft = 0;
    windowTop = 0;
    windowRight = Columns - 1;
    windowBottom = Rows - 1;
    attribute = StartAttribute;
    cursorX = 0;
    cursorY = 0;
    const char* name = ScreenFileName();
    if (name == nullptr) return;
    int file = open(name, O_RDONLY | O_CLOEXEC);
    if (file < 0) return;
    size_t loaded = 0;
    // A file shorter than the screen leaves the remaining cells as the blanks set above.
    while (loaded < ScreenBytes) {
        ssize_t got = read(file, screen + loaded, ScreenBytes - loaded);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        loaded += static_cast<size_t>(got);
    }
    close(file);
    // The program starts below what stands on the screen, as after a
    // command typed at the prompt.
    int lastUsed = Rows - 1;
    while (lastUsed >= 0 && IsBlankRow(lastUsed)) --lastUsed;
    // With text down to row 4 the cursor goes to row 5; an empty screen gives row 0, and a full
    // one row 24, on top of existing text.
    cursorY = lastUsed + 1 < Rows ? lastUsed + 1 : Rows - 1;
}

void SaveScreenFile() {
    const char* name = ScreenFileName();
    if (name == nullptr) return;
    int file = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) return;
    size_t saved = 0;
    while (saved < ScreenBytes) {
        ssize_t put = write(file, screen + saved, ScreenBytes - saved);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        saved += static_cast<size_t>(put);
    }
    close(file);
}

void ConsoleWrite(const char* text, uint16_t length) {
    WriteToStdout(text, length);
    PutOnScreen(text, length);
}

void PutOnScreen(const char* text, uint16_t length) {
    for (uint16_t i = 0; i < length; ++i) {
        char c = text[i];
        switch (c) {
        case '\r':
            cursorX = windowLeft;
            break;
        case '\n':
            LineFeed();
            break;
        case '\b':
            // Only moves the cursor: the character stays, and the window's left edge stops it.
            if (cursorX > windowLeft) --cursorX;
            break;
        case '\a':
            break;
        default:
            Cell(cursorX, cursorY)[0] = static_cast<uint8_t>(c);
            Cell(cursorX, cursorY)[1] = attribute;
            // The wrap comes at once, not with the next character: 80 characters from column 0 of
            // a full-width window already end on the next row, so a line feed after them skips a
            // row.
            if (++cursorX > windowRight) {
                cursorX = windowLeft;
                LineFeed();
            }
        }
    }
}

void ConsoleSetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
    // A window that does not fit the screen is ignored, as DOS text windows do.
    if (left < 1 || top < 1 || left > right || top > bottom || right > Columns || bottom > Rows) return;
    windowLeft = left - 1;
    windowTop = top - 1;
    windowRight = right - 1;
    windowBottom = bottom - 1;
    cursorX = windowLeft;
    cursorY = windowTop;
}

void ConsoleClear() {
    for (int y = windowTop; y <= windowBottom; ++y) BlankRow(y);
    cursorX = windowLeft;
    cursorY = windowTop;
}

void ConsoleGotoXY(uint8_t column, uint8_t row) {
    // Column and row count from 1 within the window: with windowLeft at 10, column 1 is screen
    // column 10.
    int x = windowLeft + column - 1;
    int y = windowTop + row - 1;
    if (column < 1 || row < 1 || x > windowRight || y > windowBottom) return;
    cursorX = x;
    cursorY = y;
}

uint8_t ConsoleAttribute() { return attribute; }
void ConsoleSetAttribute(uint8_t value) { attribute = value; }
uint8_t ConsoleStartAttribute() { return StartAttribute; }

uint16_t VideoSegment() { return 0xB800; }
// The copy needs room for ScreenBytes; window, cursor and attribute are not part of it.
void VideoSave(uint8_t* copy) { memcpy(copy, screen, ScreenBytes); }
void VideoRestore(const uint8_t* copy) { memcpy(screen, copy, ScreenBytes); }

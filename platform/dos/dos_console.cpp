// The text console: direct writes to video memory in a window, the hardware
// cursor through the BIOS, and standard input through DOS.
#include "dos_runtime.h"

#include "sections.h"
#include "platform.h"

namespace {

constexpr uint8_t Columns = 80;
constexpr uint8_t Rows = 25;

struct Console {
    uint16_t segment;                    // B000h or B800h
    uint8_t left, top, right, bottom;    // the window, 0-based and inclusive
    uint8_t x, y;                        // the cursor, 0-based on the screen
    uint8_t attribute;
    uint8_t startAttribute;
    bool copyToOutput;                   // handle 1 is a file: copy every write there
    bool inputRedirected;                // handle 0 is not the keyboard: read it with AH=3Fh
    bool inputEnded;
    int16_t pendingInput;                // a byte read ahead, or -1
};
Console console;

uint16_t CellOffset(uint8_t x, uint8_t y) { return static_cast<uint16_t>((y * Columns + x) * 2); }

uint16_t Blank() { return static_cast<uint16_t>(console.attribute << 8 | ' '); }

void BiosVideo(DosRegisters& regs) { DosInterrupt(0x10, &regs); }

void PlaceCursor() {
    DosRegisters regs;
    regs.ax = 0x0200;
    regs.bx = 0;
    regs.dx = static_cast<uint16_t>(console.y << 8 | console.x);
    BiosVideo(regs);
}

// IOCTL "get device information": bit 7 a device, bit 0 the console input,
// bit 1 the console output.
STARTUP_ONLY uint16_t DeviceInformation(uint16_t handle) {
    DosRegisters regs;
    regs.ax = 0x4400;
    regs.bx = handle;
    if (DosCall(regs) != 0) return 0x83;  // a closed handle: treat it as the console
    return regs.dx;
}

void ClearRows(uint8_t from, uint8_t to) {
    for (uint8_t y = from; y <= to; ++y)
        for (uint8_t x = console.left; x <= console.right; ++x)
            FarWriteWord(console.segment, CellOffset(x, y), Blank());
}

void LineFeed() {
    if (console.y < console.bottom) {
        ++console.y;
        return;
    }
    uint16_t width = static_cast<uint16_t>((console.right - console.left + 1) * 2);
    for (uint8_t y = console.top; y < console.bottom; ++y)
        FarMoveWithin(console.segment, CellOffset(console.left, y), CellOffset(console.left, static_cast<uint8_t>(y + 1)),
                      width);
    ClearRows(console.bottom, console.bottom);
}

void PutCharacter(char c) {
    switch (c) {
    case '\r':
        console.x = console.left;
        break;
    case '\n':
        LineFeed();
        break;
    case '\b':
        if (console.x > console.left) --console.x;
        break;
    case '\a': {
        DosRegisters regs;  // the BIOS teletype beeps and leaves the screen alone
        regs.ax = 0x0E07;
        BiosVideo(regs);
        break;
    }
    default:
        FarWriteWord(console.segment, CellOffset(console.x, console.y),
                     static_cast<uint16_t>(console.attribute << 8 | static_cast<uint8_t>(c)));
        if (console.x < console.right) {
            ++console.x;
        } else {
            console.x = console.left;
            LineFeed();
        }
    }
}

// The next byte of standard input, or -1 once redirected input has ended.
int ReadInput() {
    if (console.pendingInput >= 0) {
        int c = console.pendingInput;
        console.pendingInput = -1;
        return c;
    }
    if (console.inputRedirected) {
        // Only AH=3Fh tells the end of a file; the key functions would
        // return its last byte forever (or wait for ever on NUL).
        if (console.inputEnded) return -1;
        uint8_t c;
        uint16_t done;
        if (DosRead(0, &c, 1, done) != 0 || done == 0) {
            console.inputEnded = true;
            return -1;
        }
        return c;
    }
    DosRegisters regs;
    regs.ax = 0x0800;
    DosCall(regs);  // no carry result: the character is in AL
    return regs.al;
}

}  // namespace

void DosConsoleStart() {
    console.segment = VideoSegment();
    console.right = Columns - 1;
    console.bottom = Rows - 1;
    DosRegisters regs;
    regs.ax = 0x0300;
    regs.bx = 0;
    BiosVideo(regs);
    console.x = regs.dl < Columns ? regs.dl : Columns - 1;
    console.y = regs.dh() < Rows ? regs.dh() : Rows - 1;
    console.startAttribute = static_cast<uint8_t>(FarReadWord(console.segment, CellOffset(console.x, console.y)) >> 8);
    console.attribute = console.startAttribute;
    console.copyToOutput = (DeviceInformation(1) & 0x80) == 0;
    // Any input but the keyboard (a file, NUL, a serial port) is read with
    // AH=3Fh, which alone reports its end.
    console.inputRedirected = (DeviceInformation(0) & 0x81) != 0x81;
    console.pendingInput = -1;
}

void ConsoleWrite(const char* text, uint16_t length) {
    for (uint16_t i = 0; i < length; ++i) PutCharacter(text[i]);
    PlaceCursor();
    if (console.copyToOutput && length > 0) {
        uint16_t done;
        DosWrite(1, text, length, done);
    }
}

void ConsoleSetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
    if (left < 1 || top < 1 || left > right || top > bottom || right > Columns || bottom > Rows) return;
    console.left = static_cast<uint8_t>(left - 1);
    console.top = static_cast<uint8_t>(top - 1);
    console.right = static_cast<uint8_t>(right - 1);
    console.bottom = static_cast<uint8_t>(bottom - 1);
    console.x = console.left;
    console.y = console.top;
    PlaceCursor();
}

void ConsoleClear() {
    ClearRows(console.top, console.bottom);
    console.x = console.left;
    console.y = console.top;
    PlaceCursor();
}

void ConsoleGotoXY(uint8_t column, uint8_t row) {
    // Outside the window the cursor stays where it is.
    if (column < 1 || row < 1 || column > console.right - console.left + 1 || row > console.bottom - console.top + 1)
        return;
    console.x = static_cast<uint8_t>(console.left + column - 1);
    console.y = static_cast<uint8_t>(console.top + row - 1);
    PlaceCursor();
}

uint8_t ConsoleAttribute() { return console.attribute; }

void ConsoleSetAttribute(uint8_t attribute) { console.attribute = attribute; }

uint8_t ConsoleStartAttribute() { return console.startAttribute; }

int ConsoleReadKey() {
    int key = ReadInput();
    // At the keyboard an extended key (a function key, an arrow, an Alt
    // combination) is 0 and then its scan code, which is no character.
    if (key == 0 && !console.inputRedirected) ReadInput();
    return key;
}

int ConsoleReadLine(char* out, uint16_t capacity) {
    uint16_t length = 0;
    bool any = false;
    for (;;) {
        int c = ReadInput();
        if (c < 0) {
            if (!any) {
                if (capacity > 0) out[0] = '\0';
                return -1;
            }
            break;
        }
        any = true;
        if (c == '\r') {
            // A file's CR LF is one line end; at the keyboard nothing follows Enter.
            if (console.inputRedirected) {
                int next = ReadInput();
                if (next >= 0 && next != '\n') console.pendingInput = static_cast<int16_t>(next);
            }
            break;
        }
        if (c == '\n') break;
        // At the keyboard BS takes back the last character; redirected input
        // is taken as it stands.
        if (!console.inputRedirected) {
            if (c == '\b') {
                if (length > 0) {
                    --length;
                    ConsoleWrite("\b \b", 3);
                }
                continue;
            }
            if (c == 0) {
                ReadInput();  // an extended key: its scan code follows; no place in a line
                continue;
            }
        }
        if (length + 1 < capacity) {
            char ch = static_cast<char>(c);
            out[length++] = ch;
            ConsoleWrite(&ch, 1);
        }
    }
    if (capacity > 0) out[length] = '\0';
    ConsoleWrite("\r\n", 2);
    return length;
}

uint16_t VideoSegment() { return FarReadWord(0x40, 0x63) == 0x3B4 ? 0xB000 : 0xB800; }

void VideoSave(uint8_t* screen) { FarCopyIn(console.segment, 0, screen, ScreenBytes); }

void VideoRestore(const uint8_t* screen) { FarCopyOut(console.segment, 0, screen, ScreenBytes); }

#include "io_error.h"

#include "platform.h"

uint16_t IoErrorLatch = 0;

void NoteIoError(uint16_t error) {
    if (error != 0 && IoErrorLatch == 0) IoErrorLatch = error;
}

uint16_t IoResult() {
    uint16_t error = IoErrorLatch;
    IoErrorLatch = 0;
    return error;
}

void CheckIo(const char* where, TextView name) {
    if (IoErrorLatch != 0) RuntimeError(IoErrorLatch, where, name);
}

static void WriteRaw(TextView text) {
    ConsoleWrite(text.chars, text.length);
}

void RuntimeError(uint16_t code, const char* where, TextView name) {
    // At least three digits: "Runtime error 002 at ...".
    char digits[5];
    unsigned count = 0;
    uint16_t n = code;
    do {
        digits[4 - count] = static_cast<char>('0' + n % 10);
        n = static_cast<uint16_t>(n / 10);
        ++count;
    } while (n != 0 || count < 3);
    WriteRaw("Runtime error ");
    WriteRaw(TextView(digits + 5 - count, static_cast<uint8_t>(count)));
    WriteRaw(" at ");
    WriteRaw(where);
    if (name.length > 0) {
        WriteRaw(" ");
        WriteRaw(name);
    }
    WriteRaw(".\r\n");
    ExitProgram(code);
}

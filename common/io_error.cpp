#include "io_error.h"

#include "platform.h"
#include "text.h"

uint16_t IoErrorLatch = 0;
void (*RuntimeErrorReport)(TextView message) = nullptr;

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
    BoundedString<5> digits = WordToText(code);
    Text255 message = TextView("Runtime error ");
    if (digits.length < 3) Add(message, TextView("00", static_cast<uint8_t>(3 - digits.length)));
    Add(message, digits);
    Add(message, " at ");
    Add(message, where);
    if (name.length > 0) {
        Add(message, " ");
        Add(message, name);
    }
    Add(message, ".");
    WriteRaw(message);
    WriteRaw("\r\n");
    // The bridge has the same text go into its activity log, so that a run
    // that failed at night leaves a trace once the mailer's screen has moved
    // on. The screen has it already, whatever becomes of the log.
    IoErrorLatch = 0;
    if (RuntimeErrorReport != nullptr) RuntimeErrorReport(message);
    ExitProgram(code);
}

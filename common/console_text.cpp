#include "console_text.h"

#include "io_error.h"
#include "platform.h"

void WriteText(TextView text) {
    // A pending I/O error silences the console; the check below then ends the run.
    if (IoErrorLatch == 0) ConsoleWrite(text.chars, text.length);
    CheckIo("console/write");
}

void WriteLine(TextView text) {
    if (IoErrorLatch == 0) {
        ConsoleWrite(text.chars, text.length);
        ConsoleWrite("\r\n", 2);
    }
    CheckIo("console/write");
}

void WriteLineEnd() {
    WriteLine(TextView());
}

// Keys and lines from standard input. On a terminal a key is read without
// echo and without line editing (and Enter gives CR, as on DOS); the
// terminal's own settings come back before the call returns, or before a
// signal ends the program in the middle of it.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "host_internal.h"
#include "platform.h"

namespace {

// The last line ended at a CR; an LF that follows belongs to it.
bool skipLineFeed = false;

struct termios savedTerminal;
volatile sig_atomic_t terminalChanged = 0;

constexpr int EndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
struct sigaction savedActions[sizeof EndingSignals / sizeof EndingSignals[0]];

void RestoreTerminal() {
    if (terminalChanged) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    terminalChanged = 0;
}

void OnEndingSignal(int signalNumber) {
    RestoreTerminal();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

int ReadByte() {
    unsigned char byte;
    ssize_t got;
    do got = read(STDIN_FILENO, &byte, 1);
    while (got < 0 && errno == EINTR);
    return got == 1 ? byte : -1;
}

// Whether a byte arrives within Milliseconds.
bool ByteFollows(int milliseconds) {
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    int ready;
    do ready = poll(&input, 1, milliseconds);
    while (ready < 0 && errno == EINTR);
    return ready > 0 && (input.revents & POLLIN) != 0;
}

// A terminal sends a function key or an arrow as Esc and more bytes at once;
// Esc alone is a key of its own. The whole sequence is one extended key, 0,
// as DOS gives it.
constexpr int SequenceMilliseconds = 30;

int ReadKeyFromTerminal() {
    if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return ReadByte();
    struct sigaction action = {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof EndingSignals / sizeof EndingSignals[0]; ++i)
        sigaction(EndingSignals[i], &action, &savedActions[i]);
    struct termios raw = savedTerminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminalChanged = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    int key = ReadByte();
    if (key == 0x1B && ByteFollows(SequenceMilliseconds)) {
        key = 0;
        while (ByteFollows(SequenceMilliseconds) && ReadByte() >= 0) {}
    }
    RestoreTerminal();
    for (size_t i = 0; i < sizeof EndingSignals / sizeof EndingSignals[0]; ++i)
        sigaction(EndingSignals[i], &savedActions[i], nullptr);
    return key;
}

} // namespace

void ResetKeyboard() { skipLineFeed = false; }

int ConsoleReadKey() {
    bool terminal = isatty(STDIN_FILENO);
    int key = terminal ? ReadKeyFromTerminal() : ReadByte();
    if (skipLineFeed) {
        skipLineFeed = false;
        if (key == '\n') key = terminal ? ReadKeyFromTerminal() : ReadByte();
    }
    return key;
}

int ConsoleReadLine(char* out, uint16_t capacity) {
    if (capacity > 0) out[0] = '\0';
    int c = ReadByte();
    if (skipLineFeed) {
        skipLineFeed = false;
        if (c == '\n') c = ReadByte();
    }
    if (c < 0) return -1;
    uint16_t length = 0;
    while (c >= 0 && c != '\r' && c != '\n') {
        if (length + 1 < capacity) out[length++] = static_cast<char>(c);
        c = ReadByte();
    }
    // Reading on to see whether an LF follows could wait forever on a pipe.
    skipLineFeed = c == '\r';
    if (capacity > 0) out[length] = '\0';
    // A terminal has shown the line already; the screen has not.
    if (isatty(STDIN_FILENO)) {
        PutOnScreen(out, length);
        PutOnScreen("\r\n", 2);
    } else {
        ConsoleWrite(out, length);
        ConsoleWrite("\r\n", 2);
    }
    return length;
}

// The I/O failure model shared by both programs.
//
// Every file and directory operation is strict or tolerant. A failing
// operation stores the DOS error number in the latch (the first one stays
// while it is pending). A tolerant caller fetches it with IoResult, which
// clears it; a strict caller calls CheckIo, which ends the program with
// "Runtime error NNN at LOCATION." when the latch holds an error, from this
// operation or from an earlier tolerant one. While the latch holds an error,
// text writes to the console or to text files do nothing.
#pragma once

#include "bounded_string.h"

extern uint16_t IoErrorLatch;
// Where RuntimeError reports its message besides the console; none until a
// program sets it at start-up (the activity log does: StartActivityLog).
extern void (*RuntimeErrorReport)(TextView message);

// Records the result of an operation: 0 leaves the latch alone, an error is
// kept unless one is already pending.
void NoteIoError(uint16_t error);
// Fetches the pending error (0 for none) and clears the latch.
uint16_t IoResult();
// The check after a strict operation. Where names the procedure and the
// operation ("ReadConfigValue/open"), Name the file it concerned (may be
// empty); both go into the message so that a bug report says where it broke.
void CheckIo(const char* where, TextView name = TextView());
// Prints "Runtime error " + three digits + " at " + location + "." on the
// console (even while the latch holds an error) and exits with Code.
[[noreturn]] void RuntimeError(uint16_t code, const char* where, TextView name);
template <unsigned N>
[[noreturn]] __attribute__((always_inline)) inline void RuntimeError(uint16_t code, const char* where,
                                                              const BoundedString<N>&& name) {
    RuntimeError(code, where, name.View());
}

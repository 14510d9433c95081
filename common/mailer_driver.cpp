/*
 * Scans a program's bytes, without regard to case, for two driver names, stopping as soon as the
 * deciding one turns up. The latch is emptied first and refilled last, so that failures here shape
 * just the answer.
 */
#include "mailer_driver.h"

#include "binary_file.h"
#include "files.h"
#include "io_error.h"
#include "text.h"

namespace {

// A name may straddle two reads: the last bytes of one are kept before the
// next, one fewer than "QUORVIX.EXE" has.
constexpr unsigned Overlap = 10;

STARTUP_ONLY bool HoldsName(const char* bytes, unsigned count, const char* name) {
    unsigned length = 0;
    while (name[length] != '\0') ++length;
    for (unsigned at = 0; at + length <= count; ++at) {
        unsigned i = 0;
        while (i < length && UpCase(bytes[at + i]) == name[i]) ++i;
        if (i == length) return true;
    }
    return false;
}

} // namespace

MailerDriver MailerDriverOf(TextArg path) {
    if (!FileExists(path)) return MailerDriver::Missing;
    uint16_t pending = IoResult();
    BinaryFile file;
    BinaryOpen(file, path, OpenRead);
    char bytes[Overlap + 512];
    unsigned kept = 0;
    bool zmodem = false;
    bool quorvix = false;
    while (file.isOpen && !quorvix) {
        uint16_t done = BinaryRead(file, bytes + kept, 512);
        if (done == 0) break;
        unsigned count = kept + done;
        quorvix = HoldsName(bytes, count, "QUORVIX.EXE");
        zmodem = zmodem || HoldsName(bytes, count, "ZM.EXE");
        kept = count < Overlap ? count : Overlap;
        // With 522 bytes in the buffer, bytes 512 to 521 move to the front; copying upwards suits
        // overlapping ranges because the target lies lower.
        for (unsigned i = 0; i < kept; ++i) bytes[i] = bytes[count - kept + i];
    }
    if (file.isOpen) BinaryClose(file);
    bool failed = IoResult() != 0;
    NoteIoError(pending);
    if (quorvix) return MailerDriver::Quorvix;
    // A hit settles Quorvix by itself, but after a failure a lone "ZM.EXE" proves nothing: the
    // unread rest may name the other.
    if (failed) return MailerDriver::Unknown;
    return zmodem ? MailerDriver::Zmodem : MailerDriver::Unknown;
}

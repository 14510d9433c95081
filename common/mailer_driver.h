// Which transfer driver a CrossPoint mailer program starts, told by the
// names it holds. CrossPoint's own XP-FM.EXE starts "zm.exe", a name fixed in
// the program; the one that comes with Quorvix starts "quorvix.exe". A packed
// program shows neither.
#pragma once

#include "bounded_string.h"
#include "../platform/sections.h"

enum class MailerDriver : uint8_t {
    Missing, // no such file
    Quorvix, // holds "quorvix.exe", in any case
    Zmodem,  // holds "zm.exe" and no "quorvix.exe": CrossPoint's plain mailer
    Unknown, // holds neither (packed), or could not be read to the end
};

// Reads the file Path through. Tolerant: the I/O error latch is as it was.
STARTUP_ONLY MailerDriver MailerDriverOf(TextArg path);

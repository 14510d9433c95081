// What waits in the hold, counted without touching it: for the empty poll's
// log entry and the setup check.
#pragma once

#include "../common/bounded_string.h"
#include "sections.h"

struct HeldFiles {
    uint16_t Waiting;  // in QVX~HOLD, offered in the next batch #2
    uint16_t DueAside; // in QVX~HOLD, offered HoldOffers times: set aside next
    uint16_t Aside;    // in QVX~HOLD\ASIDE, never offered again
};

// How often Name has been offered, by the hold's index (0 without a line).
// Tolerant: the I/O error latch is left clear.
STARTUP_ONLY uint16_t OfferCount(TextView name);
// Tolerant: an unreadable index counts every held file as never offered;
// the I/O error latch is as it was. Start-up code, as all of this file.
STARTUP_ONLY void CountHeldFiles(HeldFiles& held);
// "1 held file", "2 held files": Count and Noun, with an "s" unless Count is 1.
STARTUP_ONLY Text255 CountOf(uint16_t count, TextView noun);
// An empty poll is no empty session when the hold has files: batch #2 sends
// them, and the log says so after the poll's own entry.
STARTUP_ONLY void LogHeldForEmptyPoll();

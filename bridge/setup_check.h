// QUORVIX CHECK, the setup check a user starts by hand in CrossPoint's
// directory. The mailer never passes CHECK, so no session runs it.
#pragma once

#include "sections.h"

// Prints one line per item and exits: 0 when nothing stands in the way of
// a session, 1 otherwise. Changes nothing.
[[noreturn]] STARTUP_ONLY void RunSetupCheck();
// The banner's lines about the check.
STARTUP_ONLY void ShowCheckUsage();

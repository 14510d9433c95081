// What HYDRACOM.CFG beside HydraCom sets of the line. HydraCom reads that
// file before its command line, one keyword a line, with the keywords of its
// command line; what it sets there can work against the options the mailer
// passes (a port, a speed, a handshake) or against a session at all.
#pragma once

#include "../common/bounded_string.h"
#include "sections.h"

struct HydraComConfig {
    bool Found;   // HYDRACOM.CFG lies beside HydraCom
    // HydraCom 1.00 on DOS has no keyword for a port address or an IRQ (its
    // own routines know COM1 to COM4 at their standard addresses and take a
    // FOSSIL when one answers); "noinit" makes it use a FOSSIL as it finds
    // it and counts as SetsFossil. SetsIrq and SetsAddress stay false.
    bool SetsPort, SetsSpeed, SetsHandshake, SetsNoCarrier, SetsFossil, SetsIrq, SetsAddress;
    BoundedString<40> Port, Speed, Handshake; // values as written
    BoundedString<79> Path;                   // the file looked for
};

// Reads HYDRACOM.CFG in the directory of ProtocolPath. Tolerant.
STARTUP_ONLY void ReadHydraComConfig(HydraComConfig& config);
// The same for code that runs on demand, which has it loaded already.
ON_DEMAND void ReadHydraComConfigLoaded(HydraComConfig& config);

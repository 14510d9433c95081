// Batch #2 places what arrived only when both inbound directories that the
// mailer's list names exist. One that does not is named in the log before
// HydraCom runs; HydraCom still runs, so that the outgoing mail goes out, but
// nothing moves: every received file stays in HYDTEMP, zmtemp.log names it
// there, and the run ends with its own exit code, the same on every DOS
// (which would otherwise refuse the first move with 2 or 3).
#include "bridge.h"

#include "platform.h"

// The directory a file given Prefix lands in: Prefix up to its last "\" or
// ":"; empty for the current directory.
STARTUP_ONLY static TextView LandingOf(TextView prefix) {
    uint8_t cut = prefix.length;
    while (cut > 0 && prefix.chars[cut - 1] != '\\' && prefix.chars[cut - 1] != ':') --cut;
    return TextView(prefix.chars, cut);
}

STARTUP_ONLY static bool DirectoryThere(TextView prefix) {
    TextView landing = LandingOf(prefix);
    if (landing.length == 0) return true;
    // Every directory but a root holds "." and ".."; an empty root gives 18.
    DosFindData found;
    uint16_t error = DosFindFirst(ToCText(landing + "*.*").chars, 0x3F, found);
    return error == 0 || error == ErrorNoMoreFiles;
}

STARTUP_ONLY static void CheckOne(BridgeRecord& bridge, TextView dir, const char* kind) {
    if (DirectoryThere(dir)) return;
    LogLine(TextView("Error: the ") + kind + " inbound directory " + dir + " does not exist");
    bridge.InboundMissing = true;
}

void CheckInboundDirectories(BridgeRecord& bridge) {
    CheckOne(bridge, bridge.MailInbound, "mail");
    CheckOne(bridge, bridge.FileInbound, "file");
    if (!bridge.InboundMissing) return;
    LogLine("Received files stay in " RECEIVE_DIR ", and zmtemp.log names them there");
}

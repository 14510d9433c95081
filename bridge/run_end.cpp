// The end of a run: HydraCom's status as our exit code, the screen restored
// and the termination entries. Every stage that ends a run early calls down
// to here.
#include "bridge.h"

#include "platform.h"

// Termination kind in the high byte: 0 normal, 1 Ctrl-Break, 2 critical
// error, 3 resident. A HydraCom that ended resident with 0 has done its work;
// its 1 is a failed transfer and its 2 a runtime error (no port, no memory):
// the mailer must not take a session that never ran for a finished one.
uint16_t StatusExitCode(uint16_t status) {
    return status == 0 || status == 0x0300 ? 0 : 1;
}

void FinishRun(BridgeRecord& bridge) {
    bridge.ExitCode = StatusExitCode(bridge.ProtocolStatus);
    // Outgoing mail that is neither sent nor held says so above all.
    if (bridge.HoldFailed) bridge.ExitCode = ExitNotHeld;
    EndRun(bridge);
    if (bridge.ExitCode != 0) ExitProgram(bridge.ExitCode);
}

void LogTermination(uint16_t code) {
    BoundedString<5> number = WordToText(code);
    LogFile("Quorvix " QUORVIX_VERSION " terminated. Errorlevel: ", number, 0);
}

// Why a run ended with ExitControlFile, ExitNoInbound or ExitNotHeld (94
// to 96), ExitNoProtocol, or anything else (HydraCom's status).
static constexpr TextView FailureReasons[] = {"HYDRACOM.CTL found", "no inbound directory", "mail not held",
                                              "no HydraCom", "HydraCom failed"};

void EndRun(BridgeRecord& bridge) {
    VideoRestore(bridge.SavedScreen);
    // The window stays: these entries land in rows 4 to 22 of the restored screen.
    LogTermination(bridge.ExitCode);
    LogLine(bridge.FirstBatch ? "Mailer session batch #1 terminated." : "Mailer session batch #2 terminated.");
    // An empty line closes each complete mail session in the log.
    if (!bridge.FirstBatch) LogLine(TextView());
    if (bridge.ExitCode == 0) return;
    // What the mailer's screen keeps of a failed batch: why, and where to
    // read more. Written in pieces: a line built first costs more code here.
    unsigned index = bridge.ExitCode - ExitControlFile;
    if (index > 2) index = bridge.ExitCode == ExitNoProtocol ? 3 : 4;
    ConsoleWrite("Batch failed: ", 14);
    ConsoleWrite(FailureReasons[index].chars, FailureReasons[index].length);
    ConsoleWrite(". The log: ", 11);
    WriteLine(LogFileName);
}

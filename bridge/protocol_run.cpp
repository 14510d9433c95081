// Runs HydraCom once with the finished command tail. It sends and receives in
// the same run and receives into HYDTEMP, which lives from batch #1 until
// batch #2 has placed what arrived.
#include "bridge.h"

#include "platform.h"

// A HydraCom aborted before its clean-up leaves interrupt vectors pointing
// into the memory DOS freed at its end; the platform has set them back, and
// the log names them: "21h 1Ch" ...
static void LogRestoredVectors() {
    uint8_t vectors[32];
    DosRestoredVectors(vectors);
    Text255 message = TextView("Interrupt vectors set back after HydraCom:");
    uint8_t empty = message.length;
    for (unsigned n = 0; n < 256; ++n) {
        if ((vectors[n / 8] & (1u << (n % 8))) == 0) continue;
        const char* digits = "0123456789ABCDEF";
        char number[4] = {' ', digits[n >> 4], digits[n & 15], 'h'};
        Add(message, TextView(number, 4));
    }
    if (message.length != empty) LogLine(message);
}

void DiscardStaleResultLog() {
    // HydraCom appends to its result log: what an earlier run left there
    // would read as this batch's transfers.
    DeleteFile(RESULT_LOG_NAME);
    if (IoResult() == 0) LogLine("Deleted " RESULT_LOG_NAME ", left by an earlier run");
}

void StartProtocol(BridgeRecord& bridge) {
    // Batch #2 receives into the directory batch #1 made. A failed creation
    // is not ours to report: HydraCom then receives wherever "hydtemp\" leads.
    if (bridge.FirstBatch && !EntryExists(RECEIVE_DIR)) MakeDirectory(RECEIVE_DIR);
    IoResult();

    if (!FileExists(ProtocolPath)) {
        Text255 message = TextView("Error: ");
        Add(message, ProtocolPath);
        Add(message, " not found.");
        LogLine(message);
        if (!ProtocolSearch.Empty()) LogLine(ProtocolSearch);
        // Nothing went out, and the mailer deletes its mail all the same.
        if (!bridge.FirstBatch) SettleHold(bridge, false);
        bridge.ExitCode = ExitNoProtocol;
        EndRun(bridge);
        ExitProgram(ExitNoProtocol);
    }

    ConsoleClear();
    WriteLineEnd();
    Text255 message = TextView("Executing: ");
    Add(message, ProtocolPath);
    Add(message, " ");
    Add(message, bridge.ProtocolArgs);
    LogLine(message);
}

void RunProtocol(BridgeRecord& bridge) {
    // HydraCom must find the interrupt vectors as DOS had them, not ours, and
    // gets all our memory but a small stub while it runs. The start's own
    // error is not examined: the status is read as DOS reports it, and a
    // HydraCom that never ran leaves no result log, which ends the
    // conversion with its own error.
    uint16_t status = 0;
    uint8_t swap = SwapNotNeeded;
    DosExecSwapped(ToCText(ProtocolPath).chars, ToCText(bridge.ProtocolArgs).chars, status, swap);
    bridge.ProtocolStatus = status;
    LogRestoredVectors();
    if (swap == SwapRefused) LogLine("Swapping to disk failed, HydraCom runs with less memory");

    Text255 message = TextView("Errorlevel: ");
    Add(message, WordToText(bridge.ProtocolStatus));
    LogLine(message);
}

// Runs HydraCom once with the finished command tail. It sends and receives in
// the same run and receives into HYDTEMP, which lives from batch #1 until
// batch #2 has placed what arrived.
#include "bridge.h"

#include "platform.h"

void RunProtocol(BridgeRecord& bridge) {
    // Batch #2 receives into the directory batch #1 made. A failed creation
    // is not ours to report: HydraCom then receives wherever "hydtemp\" leads.
    if (bridge.FirstBatch && !EntryExists(RECEIVE_DIR)) MakeDirectory(RECEIVE_DIR);
    IoResult();

    if (!FileExists(ProtocolPath)) {
        Text255 message = TextView("Error: ");
        Add(message, ProtocolPath);
        Add(message, " not found.");
        LogLine(message);
        // Nothing went out, and the mailer deletes its mail all the same.
        if (!bridge.FirstBatch) HoldUnsentFiles(bridge);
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

    // HydraCom must find the interrupt vectors as DOS had them, not ours, and
    // gets all our memory but a small stub while it runs. The start's own
    // error is not examined: the status is read as DOS reports it, and a
    // HydraCom that never ran leaves no result log, which ends the
    // conversion with its own error.
    uint16_t status = 0;
    uint8_t swap = SwapNotNeeded;
    DosExecSwapped(ToCText(ProtocolPath).chars, ToCText(bridge.ProtocolArgs).chars, status, swap);
    bridge.ProtocolStatus = status;
    if (swap == SwapRefused) {
        message = TextView("Swapping to disk failed, HydraCom runs with less memory");
        LogLine(message);
    }

    message = TextView("Errorlevel: ");
    Add(message, WordToText(bridge.ProtocolStatus));
    LogLine(message);
}

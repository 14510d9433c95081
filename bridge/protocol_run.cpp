// Runs HydraCom once with the finished command tail. It sends and receives in
// the same run and receives into HYDTEMP, which lives from batch #1 until
// batch #2 has placed what arrived.
#include "bridge.h"

#include "platform.h"

// HYDRACOM.CTL in HydraCom's directory puts HydraCom into a mode driven by
// that file: it ignores its whole command line and writes no result log.
// Message gets "Error: " and that file's name; true when it is there.
static bool ControlFileBeside(Text255& message) {
    unsigned cut = ProtocolPath.length;
    while (cut > 0 && ProtocolPath.chars[cut - 1] != '\\' && ProtocolPath.chars[cut - 1] != ':') --cut;
    message = TextView("Error: ");
    Add(message, TextView(ProtocolPath.chars, static_cast<uint8_t>(cut)));
    Add(message, "hydracom.ctl");
    return FileExists(Copy(message, 8, 255));
}

// Ends the run before HydraCom starts: the mailer's files and HYDTEMP stay.
[[noreturn]] static void EndBeforeProtocol(BridgeRecord& bridge, uint16_t code) {
    bridge.ExitCode = code;
    EndRun(bridge);
    ExitProgram(code);
}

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
        EndBeforeProtocol(bridge, ExitNoProtocol);
    }
    Text255 message;
    if (ControlFileBeside(message)) {
        Add(message, " would make HydraCom ignore our command line; move it out of HydraCom's directory");
        LogLine(message);
        EndBeforeProtocol(bridge, ExitControlFile);
    }

    ConsoleClear();
    WriteLineEnd();
    message = TextView("Executing: ");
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

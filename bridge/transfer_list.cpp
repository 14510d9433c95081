// The mailer's transfer list, in its Zmodem driver's form. In batch #1 it
// names what to send: we write it out as quorvix.par, full paths one a line,
// which HydraCom sends from in batch #2, and keep the file requests aside to
// be sent at once. In batch #2 it names the two inbound directories.
#include "bridge.h"
#include "held_count.h"
#include "platform.h"

static constexpr TextView SendListName(SEND_LIST_NAME);

STARTUP_ONLY static bool IsCommentOrOption(TextView line) {
    return line.length > 0 && (line.chars[0] == ';' || line.chars[0] == '-');
}

STARTUP_ONLY static bool Holds(TextView line, const char* piece) {
    return Pos(piece, line) != 0;
}

// A request for the system it is sent to, not a file to send.
STARTUP_ONLY static bool IsRequest(TextView line) {
    return Holds(line, ".REQ") && !IsCommentOrOption(line) && !Holds(line, "\\");
}

static constexpr TextView RequestListName(REQUEST_LIST_NAME);

// Batch #1: the list, already open, becomes quorvix.par, and its requests
// qvx~req.lst, in case they do not fit HydraCom's command line; without a
// list (an empty poll) quorvix.par stays empty, so that batch #2 runs as
// after any batch #1.
STARTUP_ONLY static void WriteSendList(BridgeRecord& bridge, TextFile* list) {
    TextFile requests;
    TextFile par;
    TextRewrite(par, SendListName);
    CheckIo("ConvertTransferList/create", SendListName);
    Text255 line;
    while (list != nullptr && !TextEof(*list)) {
        TextReadLine(*list, line.Span());
        CheckIo("ConvertTransferList/read", bridge.ListName);
        // An empty line names nothing: it would otherwise expand to the
        // current directory and be sent as such.
        if (line.Empty()) continue;
        // The mailer lists one request per system it polls (the boss and each
        // AKA): every one is sent, in list order, each cut to a DOS name's 12.
        if (IsRequest(line)) {
            BoundedString<12> request = line;
            if (bridge.RequestNames.Empty()) {
                TextRewrite(requests, RequestListName);
            } else {
                bridge.RequestNames = bridge.RequestNames + " ";
            }
            bridge.RequestNames = bridge.RequestNames + request;
            TextWriteLine(requests, request);
            CheckIo("ConvertTransferList/write", RequestListName);
        }
        if (IsCommentOrOption(line) || Holds(line, ".REQ")) continue;
        if (!Holds(line, "\\")) line = ExpandPath(line);
        TextWriteLine(par, line);
        CheckIo("ConvertTransferList/write", SendListName);
    }
    TextClose(par);
    CheckIo("ConvertTransferList/close", SendListName);
    if (bridge.RequestNames.Empty()) return;
    TextClose(requests);
    CheckIo("ConvertTransferList/close", RequestListName);
}

// Batch #2: the download directory and the mail directory; the last line of
// each kind wins.
STARTUP_ONLY static void ReadInboundDirectories(BridgeRecord& bridge, TextFile& list) {
    Text255 line;
    while (!TextEof(list)) {
        TextReadLine(list, line.Span());
        CheckIo("ConvertTransferList/read", bridge.ListName);
        if (line.Empty()) continue;
        if (!IsCommentOrOption(line) && !Holds(line, ".REQ") && Holds(line, "\\")) {
            bridge.FileInbound = line;
        }
        if (Holds(line, "-fm:")) bridge.MailInbound = Copy(line, 5, 255);
        if (Holds(line, "-fmx:")) bridge.MailInbound = Copy(line, 6, 255);
    }
}

STARTUP_ONLY static void TellHeldFiles() {
    if (EntryExists(HOLD_DIR)) LogHeldForEmptyPoll();
}

// HydraCom names a request it sent as it stands in qvx~req.lst, bare, and
// whatever it received lies in HYDTEMP under the name of its line (batch #1
// places nothing); reading the list again would cost resident code.
bool IsListedRequest(TextView name) {
    Text255 path = TextView(RECEIVE_DIR "\\");
    Add(path, name);
    return !FileExists(path);
}

void ConvertTransferList(BridgeRecord& bridge) {
    if (bridge.FirstBatch && !bridge.ListGiven) {
        // The mailer polls with "-w sz" and no list when it has nothing to
        // send: HydraCom still runs, to receive.
        LogLine("No transfer list given: nothing to send");
        TellHeldFiles();
        WriteSendList(bridge, nullptr);
        return;
    }
    LogLine(TextView("Converting parameter file: ") + bridge.ListName);
    if (bridge.ListName.Empty()) {
        // An "@" without a name, or batch #2 without a list: say so rather
        // than "Error:  not found".
        LogLine("Error: no transfer list given");
    } else if (!FileExists(bridge.ListName)) {
        LogLine(TextView("Error: ") + bridge.ListName + " not found");
    }
    TextFile list;
    TextReset(list, bridge.ListName);
    CheckIo("ConvertTransferList/open", bridge.ListName);
    if (bridge.FirstBatch) {
        WriteSendList(bridge, &list);
    } else {
        ReadInboundDirectories(bridge, list);
    }
    TextClose(list);
    CheckIo("ConvertTransferList/close", bridge.ListName);
}

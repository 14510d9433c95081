// The mailer's transfer list, in its Zmodem driver's form. In batch #1 it
// names what to send: we write it out as quorvix.par, full paths one a line,
// which HydraCom sends from in batch #2, and keep a file request aside to be
// sent at once. In batch #2 it names the two inbound directories.
#include "bridge.h"


static constexpr TextView SendListName(SEND_LIST_NAME);

STARTUP_ONLY static bool IsCommentOrOption(TextView line) {
    return line.length > 0 && (line.chars[0] == ';' || line.chars[0] == '-');
}

STARTUP_ONLY static bool Holds(TextView line, const char* piece) {
    return Pos(piece, line) != 0;
}

// Batch #1: the list, already open, becomes quorvix.par.
STARTUP_ONLY static void WriteSendList(BridgeRecord& bridge, TextFile& list) {
    TextFile par;
    TextRewrite(par, SendListName);
    CheckIo("ConvertTransferList/create", SendListName);
    Text255 line;
    while (!TextEof(list)) {
        TextReadLine(list, line.Span());
        CheckIo("ConvertTransferList/read", bridge.ListName);
        // An empty line names nothing: it would otherwise expand to the
        // current directory and be sent as such. It leaves RequestName alone.
        if (line.Empty()) continue;
        // Every line decides again, so a request is sent only when the list
        // ends with it (the mailer puts it last).
        bool request = Holds(line, ".REQ") && !IsCommentOrOption(line) && !Holds(line, "\\");
        bridge.RequestName = request ? line.View() : TextView();
        if (IsCommentOrOption(line) || Holds(line, ".REQ")) continue;
        if (!Holds(line, "\\")) line = ExpandPath(line);
        TextWriteLine(par, line);
        CheckIo("ConvertTransferList/write", SendListName);
    }
    TextClose(par);
    CheckIo("ConvertTransferList/close", SendListName);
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

void ConvertTransferList(BridgeRecord& bridge) {
    LogLine(TextView("Converting parameter file: ") + bridge.ListName);
    if (bridge.ListName.Empty()) {
        // The mailer gave no "@" argument: say so rather than "Error:  not found".
        LogLine("Error: no transfer list given");
    } else if (!FileExists(bridge.ListName)) {
        LogLine(TextView("Error: ") + bridge.ListName + " not found");
    }
    TextFile list;
    TextReset(list, bridge.ListName);
    CheckIo("ConvertTransferList/open", bridge.ListName);
    if (bridge.FirstBatch) {
        WriteSendList(bridge, list);
    } else {
        ReadInboundDirectories(bridge, list);
    }
    TextClose(list);
    CheckIo("ConvertTransferList/close", bridge.ListName);
}

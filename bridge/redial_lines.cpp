// Batch #1 of a redial keeps what the earlier attempt received: start-up
// code, done before HydraCom runs.
#include "bridge.h"

static constexpr TextView DeferredLogName(DEFERRED_LOG_NAME);
static constexpr TextView EarlierName(EARLIER_DEFERRED_LOG_NAME);
static constexpr TextView ReceiveDirPrefix(RECEIVE_DIR "\\");

// The received file a deferred line names, in HYDTEMP; empty when none.
STARTUP_ONLY static void DeferredFileName(TextView line, Text255& name) {
    TextView bare;
    name = TextView();
    if (!DeferredName(line, bare) || bare.length == 0) return;
    name = ReceiveDirPrefix;
    Add(name, bare);
}

// A redial: after a failed batch #1 the mailer runs batch #1 again. What the
// earlier attempt received still lies in HYDTEMP and is placed by batch #2,
// so its lines stay in xptemp.log, first; lines of files that are gone are
// dropped. Done before HydraCom runs, which only adds to HYDTEMP.
void KeepEarlierDeferredLines() {
    if (!FileExists(DeferredLogName)) return;
    // One a crash left behind would stand in the rename's way.
    DeleteFile(EarlierName);
    IoResult();
    RenameFile(DeferredLogName, EarlierName);
    CheckIo("KeepEarlierDeferredLines/rename", DeferredLogName);
    TextFile earlier;
    TextFile deferred;
    TextReset(earlier, EarlierName);
    CheckIo("KeepEarlierDeferredLines/open", EarlierName);
    TextRewrite(deferred, DeferredLogName);
    CheckIo("KeepEarlierDeferredLines/create", DeferredLogName);
    Text255 line;
    Text255 name;
    while (!TextEof(earlier)) {
        TextReadLine(earlier, line.Span());
        CheckIo("KeepEarlierDeferredLines/read", EarlierName);
        DeferredFileName(line, name);
        if (name.Empty() || !FileExists(name)) continue;
        TextWriteLine(deferred, line);
        CheckIo("KeepEarlierDeferredLines/write", DeferredLogName);
    }
    TextClose(earlier);
    CheckIo("KeepEarlierDeferredLines/close", EarlierName);
    TextClose(deferred);
    CheckIo("KeepEarlierDeferredLines/close", DeferredLogName);
    DeleteFile(EarlierName);
    CheckIo("KeepEarlierDeferredLines/delete", EarlierName);
}


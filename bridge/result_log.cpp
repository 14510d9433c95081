// HydraCom's result log becomes the Zmodem driver's zmtemp.log, the one
// result of a batch that the mailer reads. Received files of batch #1 stay in
// HYDTEMP until batch #2 knows the inbound directories, so their lines wait in
// xptemp.log with a one-byte placeholder where the directory belongs.
#include "bridge.h"

#include "platform.h"

// The placeholders of batch #1, one byte each.
static constexpr TextView FileInboundMark("\xFE");
static constexpr TextView MailInboundMark("\xFA");

// Built at compile time: a TextView made from a char array at run time costs
// a call each time on DOS.
static constexpr TextView ResultLogName(RESULT_LOG_NAME);
static constexpr TextView ZmodemLogName(ZMODEM_LOG_NAME);
static constexpr TextView DeferredLogName(DEFERRED_LOG_NAME);
static constexpr TextView ReceiveDirPrefix(RECEIVE_DIR "\\");

// The deferred lines of batch #1: "Z " and the stamp, two blanks, then the
// placeholder; the name follows it.
static constexpr int PlaceholderAt = 22;

// The received files in their inbound directories, as batch #2's
// conversion meets them: for each kind of mail and for the other files, a
// search through that directory in the directory's order. The placement
// moves each kind in HYDTEMP's order, which is the order of reception and
// of the result log, so the next file of a kind is mostly its search's next
// entry, found without a lookup: in a directory of thousands of files each
// lookup reads the directory up to the file. Any other is looked up.
struct PlacedFiles {
    DosFindData found[MailKinds + 1];
    uint8_t state[MailKinds + 1]; // 0 not begun, 1 at an entry, 2 at the end
};

// Whether the file Name lies in Dir, its inbound directory; Path becomes
// Dir + Name. The other files' search also meets the mail when both
// directories are one, and those files are then looked up.
__attribute__((noinline)) static bool IsPlaced(PlacedFiles& placed, TextView dir, TextView name, Text255& path) {
    uint8_t kind = MailKindOf(name);
    DosFindData& found = placed.found[kind];
    uint8_t& state = placed.state[kind];
    if (state == 0) {
        path = dir;
        Add(path, "*.");
        Add(path, kind < MailKinds ? TextView(MailExtensions[kind], 3) : TextView("*", 1));
        state = DosFindFirst(ToCText(path).chars, AttrReadOnly | AttrHidden | AttrSystem | AttrArchive, found) == 0 ? 1 : 2;
    }
    bool next = state == 1 && SameText(TextView(found.name), name);
    path = dir;
    Add(path, name);
    if (!next && !DosOpensAsFile(ToCText(path).chars)) return false;
    // Found by a lookup: the entry the search is at (an older file, say) is passed.
    if (state == 1) state = DosFindNext(found) == 0 ? 1 : 2;
    return true;
}

// A received file's name with its directory in front, into Line. Mail
// (".PKT", ".MO0" ... ".SUZ") or not, as the placement decides (IsMailName).
// Batch #1 puts the placeholder. Batch #2 comes after the placement and says
// where the file really is: in its inbound directory; still in HYDTEMP, kept
// back, a failure with that path; or, missing from both, a failure under its
// bare name. A failure turns the line's "Z" into "E".
// Out of line: its frame stays small enough for short addresses on DOS.
__attribute__((noinline)) static void AddReceivedPath(const BridgeRecord& bridge, PlacedFiles* placed, TextView name,
                                                      Text255& line) {
    TextView dir = IsMailName(name) ? bridge.MailInbound : bridge.FileInbound;
    if (bridge.FirstBatch) {
        Add(line, dir);
        Add(line, name);
        return;
    }
    Text255 path = ReceiveDirPrefix;
    Add(path, name);
    if (!FileExists(path)) {
        if (IsPlaced(*placed, dir, name, path)) {
            Add(line, path);
            return;
        }
        path = name;
    }
    line.chars[0] = 'E';
    Add(line, path);
}

// Seconds = ByteCount / Cps, kept to 16 bits. The one quotient that does
// not fit in 32 bits, -2147483648 / -1, would trap the processor (idiv
// raises a divide error), so division by -1 is done as a negation modulo 2^32.
static uint16_t TransferSeconds(int32_t byteCount, int16_t cps) {
    if (cps == -1) return static_cast<uint16_t>(0u - static_cast<uint32_t>(byteCount));
    return static_cast<uint16_t>(byteCount / cps);
}

// Batch #1: Name is, in any case, one of the requests HydraCom was given
// (RequestNames, blank-separated).
static bool IsPassedRequest(const BridgeRecord& bridge, TextView name) {
    if (!bridge.FirstBatch) return false;
    if (bridge.RequestsListed) return IsListedRequest(name);
    TextView requests = bridge.RequestNames;
    for (int n = 1;; ++n) {
        TextView word = WordOf(requests, n);
        // WordOf reads a last one-character word as empty; no request is that short.
        if (word.length == 0) return false;
        if (word.length != name.length) continue;
        uint8_t i = 0;
        while (i < name.length && UpCase(word.chars[i]) == UpCase(name.chars[i])) ++i;
        if (i == name.length) return true;
    }
}

// HydraCom 1.00 writes "H" for a file it sent, named as it was given (with
// its path), and "R" for one it received, under its bare name. Older
// HydraComs wrote "H" received and "h" sent. A received name never holds a
// drive or directory, and what we send in batch #1 is the requests alone.
ResultKind ResultLineKind(const BridgeRecord& bridge, char letter, TextView name) {
    if (letter == 'h') return ResultKind::Sent;
    if (letter == 'R') return ResultKind::Received;
    if (letter != 'H') return ResultKind::Failed;
    if (Pos("\\", name) != 0 || Pos(":", name) != 0) return ResultKind::Sent;
    return IsPassedRequest(bridge, name) ? ResultKind::Sent : ResultKind::Received;
}

// One result line R in the Zmodem driver's format, built in Line at 255.
// Out of line: its frame stays small enough for short addresses on DOS.
__attribute__((noinline)) static void ConvertResultLine(const BridgeRecord& bridge, PlacedFiles* placed, TextView r,
                                                        Text255& line) {
    TextView word = WordOf(r, 11);
    const char* status = bridge.FirstBatch ? "e " : "E ";
    ResultKind kind = ResultLineKind(bridge, r.length > 0 ? r.chars[0] : '\0', word);
    if (kind == ResultKind::Received) status = "Z ";
    if (kind == ResultKind::Sent) status = "z ";

    line = TextView(status, 2);
    AddDateAndTime(line);
    Add(line, "  ");
    if (status[0] == 'Z') {
        AddReceivedPath(bridge, placed, word, line);
    } else {
        Add(line, word);
    }
    Add(line, ", ");

    word = WordOf(r, 2);
    Add(line, word);
    Add(line, " bytes, ");
    int32_t byteCount = TextToLong(word);

    word = WordOf(r, 5);
    int16_t cps = static_cast<int16_t>(static_cast<uint16_t>(TextToLong(word)));
    uint16_t seconds = 1;
    if (cps == 9999 || cps == 0) {
        word = "0"; // no measurable time: no usable rate
    } else {
        seconds = TransferSeconds(byteCount, cps);
    }
    Add(line, WordToText(seconds));
    Add(line, " s, ");
    Add(line, word);
    Add(line, " cps");

    word = WordOf(r, 7);
    if (word != TextView("0")) {
        Add(line, ", ");
        Add(line, word);
        Add(line, " errors");
    }
}

// The received file's name in a deferred line: from its placeholder, right
// after the stamp (a name may hold FEh or FAh itself), to the "," or blank.
// False when there is no placeholder there.
bool DeferredName(TextView line, TextView& name) {
    char mark = line.length >= PlaceholderAt ? line.chars[PlaceholderAt - 1] : '\0';
    if (mark != FileInboundMark.chars[0] && mark != MailInboundMark.chars[0]) return false;
    int end = PlaceholderAt + 1;
    while (end <= line.length && line.chars[end - 1] != ',' && line.chars[end - 1] != ' ') ++end;
    name = Copy(line, PlaceholderAt + 1, end - PlaceholderAt - 1);
    return true;
}

// Batch #2: puts the received file's path where batch #1 left its
// placeholder. The text is built as Insert and Delete would build it: at 255
// with the placeholder still in, which then goes. A line without a
// placeholder there stays as it is.
static void FillPlaceholder(const BridgeRecord& bridge, PlacedFiles* placed, TextView line, Text255& filled) {
    TextView name;
    filled = line;
    if (!DeferredName(line, name)) return;
    filled = Copy(line, 1, PlaceholderAt - 1);
    AddReceivedPath(bridge, placed, name, filled);
    Add(filled, Copy(line, PlaceholderAt + 1 + name.length, 255));
    if (filled.length > 254) filled.length = 254;
}

void StartZmodemLog(BridgeRecord& bridge) {
    // The mailer erases zmtemp.log only before its send pass, and reads it
    // after batch #2 however that ended.
    if (bridge.FirstBatch) return;
    TextFile zmodem;
    TextRewrite(zmodem, ZmodemLogName);
    TextClose(zmodem);
    IoResult();
}

void ConvertResultLog(BridgeRecord& bridge) {
    LogLine("Converting log files");
    if (!FileExists(ResultLogName)) LogLine("Error: " RESULT_LOG_NAME " not found");

    TextFile results;
    TextFile zmodem;
    TextFile deferred;
    TextReset(results, ResultLogName);
    CheckIo("ConvertResultLog/open", ResultLogName);
    TextRewrite(zmodem, ZmodemLogName);
    CheckIo("ConvertResultLog/create", ZmodemLogName);
    Text255 line;
    Text255 converted;
    PlacedFiles placed;
    for (uint8_t& state : placed.state) state = 0;
    if (bridge.FirstBatch) {
        // What an earlier batch #1 left (KeepEarlierDeferredLines) stays first.
        if (FileExists(DeferredLogName)) {
            TextAppend(deferred, DeferredLogName);
        } else {
            TextRewrite(deferred, DeferredLogName);
        }
        CheckIo("ConvertResultLog/create", DeferredLogName);
        bridge.FileInbound = FileInboundMark;
        bridge.MailInbound = MailInboundMark;
    } else {
        // Left by batch #1 of this session.
        TextReset(deferred, DeferredLogName);
        CheckIo("ConvertResultLog/open", DeferredLogName);
    }

    while (!TextEof(results)) {
        TextReadLine(results, line.Span());
        CheckIo("ConvertResultLog/read", ResultLogName);
        // The mailer knows nothing of the held files.
        if (IsHeldEntry(WordOf(line, 11))) continue;
        ConvertResultLine(bridge, &placed, line, converted);
        // "Z " lines of batch #1 wait for batch #2's directories.
        bool defer = bridge.FirstBatch && converted.At(1) == 'Z';
        TextWriteLine(defer ? deferred : zmodem, converted);
        CheckIo("ConvertResultLog/write", defer ? DeferredLogName : ZmodemLogName);
    }
    if (!bridge.FirstBatch) {
        while (!TextEof(deferred)) {
            TextReadLine(deferred, line.Span());
            CheckIo("ConvertResultLog/read", DeferredLogName);
            FillPlaceholder(bridge, &placed, line, converted);
            TextWriteLine(zmodem, converted);
            CheckIo("ConvertResultLog/write", ZmodemLogName);
        }
    }

    TextClose(results);
    CheckIo("ConvertResultLog/close", ResultLogName);
    TextClose(zmodem);
    CheckIo("ConvertResultLog/close", ZmodemLogName);
    TextClose(deferred);
    CheckIo("ConvertResultLog/close", DeferredLogName);
    DeleteFile(ResultLogName);
    CheckIo("ConvertResultLog/delete", ResultLogName);
    if (!bridge.FirstBatch) {
        DeleteFile(DeferredLogName);
        CheckIo("ConvertResultLog/delete", DeferredLogName);
    }
}

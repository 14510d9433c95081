// HydraCom's result log becomes the Zmodem driver's zmtemp.log, the one
// result of a batch that the mailer reads. Received files of batch #1 stay in
// HYDTEMP until batch #2 knows the inbound directories, so their lines wait in
// xptemp.log with a one-byte placeholder where the directory belongs.
#include "bridge.h"


// The placeholders of batch #1, one byte each.
static constexpr TextView FileInboundMark("\xFE");
static constexpr TextView MailInboundMark("\xFA");

// Built at compile time: a TextView made from a char array at run time costs
// a call each time on DOS.
static constexpr TextView ResultLogName(RESULT_LOG_NAME);
static constexpr TextView ZmodemLogName(ZMODEM_LOG_NAME);
static constexpr TextView DeferredLogName(DEFERRED_LOG_NAME);

// Words are runs of non-blanks; tabs are part of a word. A one-character word
// at the very end of R reads as empty; HydraCom's lines end in "-1", so no
// word we read stands there.
static TextView WordOf(TextView r, int n) {
    int i = 1;
    while (i <= r.length && r.chars[i - 1] == ' ') ++i;
    for (int word = 1; word < n; ++word) {
        while (i <= r.length && r.chars[i - 1] != ' ') ++i;
        while (i <= r.length && r.chars[i - 1] == ' ') ++i;
    }
    if (i + 1 > r.length) return TextView();
    int end = i;
    while (end <= r.length && r.chars[end - 1] != ' ') ++end;
    return Copy(r, i, end - i);
}

Text255 NthWord(TextView r, int n) {
    return Text255(WordOf(r, n));
}

// Packets (".PKT") and bundles (".MO0" ... ".SUZ") are mail; the tests are
// exact and case-sensitive. A name without "." is judged by its first
// characters.
static bool IsMail(TextView name) {
    int dot = Pos(".", name);
    if (Copy(name, dot + 1, 3) == TextView("PKT")) return true;
    TextView day = Copy(name, dot + 1, 2);
    for (const BoundedString<2>& entry : DayTable) {
        if (day == entry) return true;
    }
    return false;
}

// Seconds = ByteCount / Cps, kept to 16 bits. The one quotient that does
// not fit in 32 bits, -2147483648 / -1, would trap the processor (idiv
// raises a divide error), so division by -1 is done as a negation modulo 2^32.
static uint16_t TransferSeconds(int32_t byteCount, int16_t cps) {
    if (cps == -1) return static_cast<uint16_t>(0u - static_cast<uint32_t>(byteCount));
    return static_cast<uint16_t>(byteCount / cps);
}

// One result line R in the Zmodem driver's format, built in Line at 255.
// Out of line: its frame stays small enough for short addresses on DOS.
__attribute__((noinline)) static void ConvertResultLine(const BridgeRecord& bridge, TextView r, Text255& line) {
    const char* status = bridge.FirstBatch ? "e " : "E ";
    if (r.length > 0 && r.chars[0] == 'H') status = "Z ";
    if (r.length > 0 && r.chars[0] == 'h') status = "z ";

    line = TextView(status, 2);
    AddDateAndTime(line);
    Add(line, "  ");
    TextView word = WordOf(r, 11);
    if (status[0] == 'Z') Add(line, IsMail(word) ? bridge.MailInbound : bridge.FileInbound);
    Add(line, word);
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

// Batch #2: puts the inbound directories where batch #1 left placeholders.
// The text is built as Insert and Delete would build it: at 255 with the
// placeholder still in, which then goes.
static void FillPlaceholder(const BridgeRecord& bridge, TextView line, Text255& filled) {
    int at = Pos(FileInboundMark, line);
    TextView dir = bridge.FileInbound;
    if (at == 0) {
        at = Pos(MailInboundMark, line);
        dir = bridge.MailInbound;
    }
    filled = line;
    if (at == 0) return;
    filled = Copy(line, 1, at - 1);
    Add(filled, dir);
    Add(filled, Copy(line, at + 1, 255));
    if (filled.length > 254) filled.length = 254;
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
    if (bridge.FirstBatch) {
        TextRewrite(deferred, DeferredLogName);
        CheckIo("ConvertResultLog/create", DeferredLogName);
        bridge.FileInbound = FileInboundMark;
        bridge.MailInbound = MailInboundMark;
    } else {
        // Left by batch #1 of this session.
        TextReset(deferred, DeferredLogName);
        CheckIo("ConvertResultLog/open", DeferredLogName);
    }

    Text255 line;
    Text255 converted;
    while (!TextEof(results)) {
        TextReadLine(results, line.Span());
        CheckIo("ConvertResultLog/read", ResultLogName);
        // The mailer knows nothing of the held files.
        if (IsHeldEntry(WordOf(line, 11))) continue;
        ConvertResultLine(bridge, line, converted);
        // "Z " lines of batch #1 wait for batch #2's directories.
        bool defer = bridge.FirstBatch && converted.At(1) == 'Z';
        TextWriteLine(defer ? deferred : zmodem, converted);
        CheckIo("ConvertResultLog/write", defer ? DeferredLogName : ZmodemLogName);
    }
    if (!bridge.FirstBatch) {
        while (!TextEof(deferred)) {
            TextReadLine(deferred, line.Span());
            CheckIo("ConvertResultLog/read", DeferredLogName);
            FillPlaceholder(bridge, line, converted);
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

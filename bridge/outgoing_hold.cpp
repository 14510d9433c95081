// Outgoing mail survives a batch #2 that breaks. The mailer counts the
// outgoing mail as sent after batch #2 whatever our exit code, and deletes
// it; so every file of quorvix.par that HydraCom did not confirm is copied
// into QVX~HOLD before anything is cleaned up, and later batches #2 send the
// held files after the mailer's own. A held file goes only once HydraCom has
// confirmed it. One that stays unconfirmed for HoldOffers sessions (the
// remote may skip a file it already has, and HydraCom then writes no line for
// it) is set aside in QVX~HOLD\ASIDE and named in the log every session until
// the user moves or deletes it.
//
// This runs after HydraCom and so stays in memory while HydraCom runs: it is
// kept small, and its copy buffer lives on the stack. The offer is start-up
// code (held_offer.cpp).
#include "bridge.h"

#include "platform.h"

static constexpr TextView HoldPrefix(HOLD_DIR "\\");
static constexpr TextView HoldTempName(HOLD_TEMP_NAME);

// Whether HydraCom's result log confirms Entry; a log that cannot be read
// confirms nothing.
static bool Confirmed(TextView entry) {
    TextFile results;
    Text255 line;
    bool confirmed = false;
    TextReset(results, RESULT_LOG_NAME);
    while (!confirmed && !TextEof(results)) {
        TextReadLine(results, line.Span());
        confirmed = ConfirmsSent(line, entry);
    }
    if (results.isOpen) TextClose(results);
    IoResult();
    return confirmed;
}

// Copies the mailer's Entry into the hold, as Target: under its own name, or
// under a new last character when the hold has that name already. The copy
// is made under the temporary name and renamed when complete, so that one
// cut short (a full disk, a crash) never passes for a held file. Its error,
// 0 when the file is held.
static uint16_t Hold(TextView entry, Text255& target) {
    unsigned start = entry.length;
    while (start > 0 && entry.chars[start - 1] != '\\' && entry.chars[start - 1] != ':') --start;
    TextView name(entry.chars + start, static_cast<uint8_t>(entry.length - start));
    // No name, or all 35 alternatives taken: DOS's "file exists".
    if (name.length == 0) return 80;
    MakeDirectory(HOLD_DIR);
    IoResult();
    target = HoldPrefix;
    Add(target, name);
    if (EntryExists(target)) {
        target = HoldPrefix;
        Add(target, FreeAlternative(HoldPrefix, name));
        if (target.length == HoldPrefix.length) return 80;
    }
    uint8_t buffer[2048];
    BinaryFile from;
    BinaryFile to;
    BinaryOpen(from, entry, OpenRead);
    BinaryCreate(to, HoldTempName);
    uint16_t got;
    while ((got = BinaryRead(from, buffer, sizeof buffer)) != 0) BinaryWrite(to, buffer, got);
    if (from.isOpen) BinaryClose(from);
    if (to.isOpen) BinaryClose(to);
    RenameFile(HoldTempName, target);
    uint16_t error = IoResult();
    if (error != 0) {
        DeleteFile(HoldTempName);
        IoResult();
    }
    return error;
}

void HoldUnsentFiles(BridgeRecord& bridge) {
    TextFile list;
    Text255 entry;
    Text255 target;
    TextReset(list, SEND_LIST_NAME);
    // Without batch #1's list there is nothing to hold; the run then ends
    // with the error of the missing files.
    if (IoResult() != 0) return;
    while (!TextEof(list)) {
        TextReadLine(list, entry.Span());
        uint16_t error = IoResult();
        bool held = IsHeldEntry(entry);
        if (error == 0) {
            // The mailer's files that went out, and held ones that did not.
            if (entry.Empty() || Confirmed(entry) != held) continue;
            if (held) {
                DeleteFile(entry);
                LogFile("Delivered, deleted from the hold: ", entry, IoResult());
                continue;
            }
            error = Hold(entry, target);
        } else {
            entry = SEND_LIST_NAME;
        }
        if (error != 0) {
            bridge.HoldFailed = true;
            LogFile("Error: neither sent nor held: ", entry, error);
            continue;
        }
        Text255 line = TextView("Held for the next session: ");
        Add(line, entry);
        Add(line, " as ");
        Add(line, target);
        LogLine(line);
    }
    if (list.isOpen) TextClose(list);
    IoResult();
}

// Outgoing mail survives a batch #2 that breaks. The mailer counts the
// outgoing mail as sent after batch #2 whatever our exit code, and deletes
// it; so every file of quorvix.par that HydraCom did not confirm must wait in
// QVX~HOLD, and later batches #2 send the held files after the mailer's own.
// A held file goes only once HydraCom has confirmed it. One that stays
// unconfirmed for HoldOffers sessions that could have reached it (the remote
// may skip a file it already has, and HydraCom then writes no line for it) is
// set aside in QVX~HOLD\ASIDE and named in the log every session until the
// user moves or deletes it.
//
// We may never come back from HydraCom (the swap stub ends the run when our
// memory cannot be brought back), so the copies are made before HydraCom
// starts, each listed in QVX~HOLD.CPY. Afterwards the copy of a file
// HydraCom confirmed goes again; a run that never got so far is settled when
// the next run starts, with the result log it left. The mailer's files stay
// where they are: a file attach is the user's own.
//
// Each held file keeps its name, in the first numbered subdirectory of the
// hold where that name is free: HydraCom sends the bare name.
//
// What runs after HydraCom stays in memory while HydraCom runs: it is kept
// small, and its buffers live on the stack.
#include "bridge.h"

#include "platform.h"

static constexpr TextView HoldIndexName(HOLD_INDEX_NAME);
static constexpr TextView HoldCopiesName(HOLD_COPIES_NAME);
static constexpr TextView HoldCountName(HOLD_COUNT_NAME);
static constexpr TextView ResultLogName(RESULT_LOG_NAME);

// The result log as the hold reads it: on from the last confirmation, as
// HydraCom sends in the list's order and writes each line as a file is done.
struct ResultCursor {
    TextFile file;
    uint16_t at;      // lines read
    uint16_t sent;    // lines of files sent among those read before the end was reached
    uint16_t matched; // confirmations found
    bool whole;       // the end has been reached: Sent counts them all
};

// Whether the result log confirms Entry. A search that finds nothing goes
// back to where it began, so that the log is read about once however many
// entries there are; once every line of a file sent has confirmed one,
// nothing more is read. A line out of the list's order, or a log that
// cannot be read, confirms nothing: the file is held and sent again, never
// lost.
__attribute__((noinline)) static bool Confirmed(ResultCursor& results, TextView entry) {
    if (results.whole && results.matched == results.sent) return false;
    uint16_t from = results.at;
    Text255 line;
    while (!TextEof(results.file)) {
        TextReadLine(results.file, line.Span());
        if (IoResult() != 0) break;
        ++results.at;
        // Until the end is reached the cursor only moves on: each line once.
        if (!results.whole && line.length > 0 && UpCase(line.chars[0]) == 'H') ++results.sent;
        if (ConfirmsSent(line, entry)) {
            ++results.matched;
            return true;
        }
    }
    results.whole = true;
    TextClose(results.file);
    IoResult();
    TextReset(results.file, ResultLogName);
    for (results.at = 0; results.at < from && !TextEof(results.file); ++results.at) {
        TextReadLine(results.file, line.Span());
    }
    IoResult();
    return false;
}

// A held file that HydraCom was offered: deleted when confirmed, else still
// held. Its list line gives the count of offers after the ";".
__attribute__((noinline)) static void SettleHeld(TextView entry, Text255& line, bool confirmed, bool offersCount) {
    uint16_t offers = static_cast<uint16_t>(TextToLong(Copy(line, Pos(";", line) + 1, 255)));
    if (confirmed) {
        DeleteFile(entry);
        LogFile("Delivered, deleted from the hold: ", entry, IoResult());
        return;
    }
    // A session that broke off leaves the count as it was.
    if (!offersCount && offers > 0) --offers;
    line = TextView("Still held: ");
    Add(line, entry);
    Add(line, " (offered ");
    Add(line, WordToText(offers));
    static_assert(HoldOffers == 5, "the entry names the number of offers");
    Add(line, " of 5)");
    LogLine(line);
}

// The copy of the mailer's entry that the next line of Copies names (or
// the error that kept it from being made). The error, 0 when the copy is there;
// for a file HydraCom confirmed, when the copy may be deleted: the delete
// finds out whether it is there, and in a place of hundreds of files each
// lookup reads the whole directory.
__attribute__((noinline)) static uint16_t CopyOf(TextFile& copies, Text255& copy, bool confirmed) {
    TextReadLine(copies, copy.Span());
    // Not open, or at its end: nothing was copied.
    if (IoResult() != 0 || copy.Empty()) return ErrorFileNotFound;
    if (!IsHeldEntry(copy)) return static_cast<uint16_t>(TextToLong(copy));
    // Only a file in the hold is ours to keep or delete.
    return Pos("..", copy) == 0 && (confirmed || FileExists(copy)) ? 0 : ErrorFileNotFound;
}

void RemoveEmptyPlaces() {
    char slot[] = HOLD_DIR "\\1";
    // One that holds a file stays: DOS refuses, and that is all.
    for (char& c = slot[sizeof slot - 2]; c <= 'Z'; c = c == '9' ? 'A' : static_cast<char>(c + 1)) DosRemoveDir(slot);
}

void SettleHold(BridgeRecord& bridge, bool offersCount) {
    ResultCursor results = {};
    TextFile list;
    TextFile copies;
    TextReset(results.file, ResultLogName);
    IoResult();
    TextReset(copies, HoldCopiesName);
    IoResult();
    // Without batch #1's list there is nothing to settle, and copies made
    // stay held; the run then ends with the error of the missing list.
    TextReset(list, SEND_LIST_NAME);
    Text255 line;
    Text255 entry;
    while (!TextEof(list)) {
        TextReadLine(list, line.Span());
        uint16_t error = IoResult();
        // HydraCom reads a list line's first word, in upper case.
        entry = ListEntryName(line);
        if (error != 0) entry = SEND_LIST_NAME;
        if (entry.Empty()) continue;
        bool confirmed = Confirmed(results, entry);
        if (IsHeldEntry(entry)) {
            SettleHeld(entry, line, confirmed, offersCount);
            continue;
        }
        // Line: the copy.
        if (error == 0) error = CopyOf(copies, line, confirmed);
        if (confirmed) {
            // The mailer's file went out: its copy goes.
            if (error == 0) DeleteFile(line);
            IoResult();
            continue;
        }
        if (error != 0) {
            bridge.HoldFailed = true;
            LogFile("Error: neither sent nor held: ", entry, error);
            continue;
        }
        Add(entry, " as ");
        Add(entry, line);
        LogFile("Held for the next session: ", entry, 0);
    }
    // Closing one that is not open is only an error, dropped here.
    TextClose(list);
    TextClose(results.file);
    TextClose(copies);
    IoResult();
    // The offers of a session that could reach the files count (without
    // a count of this session, none was offered).
    if (offersCount) {
        DeleteFile(HoldIndexName);
        IoResult();
        RenameFile(HoldCountName, HoldIndexName);
    }
    // Settled, or (without the list) left held: the copies' list never
    // meets another session's quorvix.par.
    DeleteFile(HoldCountName);
    IoResult();
    DeleteFile(HoldCopiesName);
    IoResult();
    // An empty hold goes with its index.
    RemoveEmptyPlaces();
    RemoveDirectory(HOLD_DIR);
    if (IoResult() == 0) DeleteFile(HoldIndexName);
    IoResult();
}

void HoldUnsentFiles(BridgeRecord& bridge) {
    // An offer counts only when HydraCom could have reached the file: it
    // ended with 0, the remote skipped what it did not take.
    SettleHold(bridge, StatusExitCode(bridge.ProtocolStatus) == 0);
}

void SettleInterruptedHold(BridgeRecord& bridge) {
    if (!FileExists(HoldCopiesName)) return;
    LogLine("Settling the hold of an unfinished batch #2");
    // Its offers do not count, and what it could not hold is its failure,
    // not this run's.
    SettleHold(bridge, false);
    bridge.HoldFailed = false;
}

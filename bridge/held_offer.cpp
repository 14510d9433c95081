// Before HydraCom in batch #2, the files held in QVX~HOLD (outgoing_hold.cpp)
// are appended to quorvix.par, after the mailer's own, so that HydraCom sends
// them too; each offer is counted in QVX~HOLD.LST, one line "NAME COUNT" a
// held file. A file offered HoldOffers times without a confirmation is set
// aside in QVX~HOLD\ASIDE, and every file there is named in the log each
// session until the user moves or deletes it. Nothing here ends the run: a
// failure leaves the held files where they are, unoffered, and says so.
#include "bridge.h"

#include "platform.h"

// Literals in the functions themselves, which go with the start-up code.
#define HoldPrefix TextView(HOLD_DIR "\\")
#define AsidePrefix TextView(HOLD_ASIDE_DIR "\\")
#define HoldIndexName TextView(HOLD_INDEX_NAME)
#define HoldTempName TextView(HOLD_TEMP_NAME)

// How often Name has been offered, by the index (0 when it has no line).
// The I/O error latch is as it was.
STARTUP_ONLY static uint16_t OffersSoFar(TextView name) {
    uint16_t pending = IoResult();
    TextFile index;
    Text255 line;
    uint16_t offers = 0;
    TextReset(index, HoldIndexName);
    while (!TextEof(index)) {
        TextReadLine(index, line.Span());
        uint8_t blank = Pos(" ", line);
        if (blank > 0 && SameText(Copy(line, 1, blank - 1), name)) {
            offers = static_cast<uint16_t>(TextToLong(Copy(line, blank + 1, 255)));
        }
    }
    if (index.isOpen) TextClose(index);
    IoResult();
    NoteIoError(pending);
    return offers;
}

// Moves the held Name into QVX~HOLD\ASIDE, under a new last character when
// the name is taken there. The latch is clear before and after.
STARTUP_ONLY static void SetAside(TextView name) {
    MakeDirectory(HOLD_ASIDE_DIR);
    IoResult();
    BoundedString<12> kept = name;
    Text255 target = AsidePrefix;
    Add(target, kept);
    if (EntryExists(target)) {
        kept = FreeAlternative(AsidePrefix, name);
        target = AsidePrefix;
        Add(target, kept);
    }
    Text255 source = HoldPrefix;
    Add(source, name);
    uint16_t error = 80;
    if (!kept.Empty()) {
        RenameFile(source, target);
        error = IoResult();
    }
    if (error != 0) {
        LogFile("Error: could not set aside, not offered: ", source, error);
        return;
    }
    Text255 line = TextView("Set aside, no confirmation in ");
    Add(line, WordToText(HoldOffers));
    Add(line, " sessions: ");
    Add(line, target);
    LogLine(line);
}

// Logs every file set aside in an earlier session; whether there is one.
STARTUP_ONLY static bool ReportSetAside() {
    bool any = false;
    Text255 mask = AsidePrefix;
    Add(mask, "*.*");
    DosFindData found;
    for (uint16_t error = DosFindFirst(ToCText(mask).chars, 0, found); error == 0; error = DosFindNext(found)) {
        Text255 path = AsidePrefix;
        Add(path, TextView(found.name));
        LogFile("Set aside, not offered: ", path, 0);
        any = true;
    }
    return any;
}

void OfferHeldFiles(BridgeRecord& bridge) {
    if (bridge.FirstBatch) return;
    if (!EntryExists(HOLD_DIR)) {
        // Nothing held: a count left behind would not belong to a new hold.
        DeleteFile(HoldIndexName);
        IoResult();
        return;
    }
    bool inUse = ReportSetAside();
    TextFile list;
    TextFile index;
    // Without batch #1's list (or with one that cannot be written) the run
    // ends later with that list's error; the held files wait.
    TextAppend(list, SEND_LIST_NAME);
    if (list.isOpen) TextRewrite(index, HoldTempName);
    uint16_t error = IoResult();
    Text255 mask = HoldPrefix;
    Add(mask, "*.*");
    DosFindData found;
    uint16_t more = error == 0 ? DosFindFirst(ToCText(mask).chars, 0, found) : ErrorNoMoreFiles;
    for (; more == 0; more = DosFindNext(found)) {
        TextView name(found.name);
        inUse = true;
        uint16_t offers = OffersSoFar(name);
        if (offers >= HoldOffers) {
            SetAside(name);
            continue;
        }
        // The mailer's entries come first; HydraCom sends in the list's order.
        Text255 line = HoldPrefix;
        Add(line, name);
        TextWriteLine(list, line);
        Text255 count = name;
        Add(count, " ");
        Add(count, WordToText(static_cast<uint16_t>(offers + 1)));
        TextWriteLine(index, count);
        error = IoResult();
        if (error != 0) break;
        Text255 message = TextView("Offered again (");
        Add(message, WordToText(static_cast<uint16_t>(offers + 1)));
        Add(message, " of ");
        Add(message, WordToText(HoldOffers));
        Add(message, "): ");
        Add(message, line);
        LogLine(message);
    }
    if (list.isOpen) TextClose(list);
    if (index.isOpen) TextClose(index);
    if (error == 0) error = IoResult();
    IoResult();
    if (error != 0) {
        // The held files stay held; the count of this session is not kept.
        LogFile("Error: the held files are not all offered in this session", "", error);
        DeleteFile(HoldTempName);
        IoResult();
        return;
    }
    DeleteFile(HoldIndexName);
    IoResult();
    if (inUse) {
        RenameFile(HoldTempName, HoldIndexName);
    } else {
        // An empty hold goes (it stays while anything is left in it).
        DeleteFile(HoldTempName);
        RemoveDirectory(HOLD_ASIDE_DIR);
        IoResult();
        RemoveDirectory(HOLD_DIR);
    }
    IoResult();
}

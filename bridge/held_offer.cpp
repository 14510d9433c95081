// Before HydraCom in batch #2, the files held in QVX~HOLD (outgoing_hold.cpp)
// are appended to quorvix.par, after the mailer's own, so that HydraCom sends
// them too. Each offer is counted in QVX~HOLD.CNT, one line "NAME COUNT" a
// held file (NAME its path in the hold, "1\NOTES.ZIP"); that count becomes
// the index QVX~HOLD.LST only when HydraCom could have reached the file. A
// file offered HoldOffers times without a confirmation is set aside in
// QVX~HOLD\ASIDE, and every file there is named in the log each session
// until the user moves or deletes it. Nothing here ends the run: a failure
// leaves the held files where they are, unoffered, and says so.
#include "bridge.h"
#include "held_count.h"

#include "platform.h"

// Literals in the functions themselves, which go with the start-up code.
#define HoldPrefix TextView(HOLD_DIR "\\")
#define AsidePrefix TextView(HOLD_ASIDE_DIR "\\")
#define HoldIndexName TextView(HOLD_INDEX_NAME)
#define HoldCountName TextView(HOLD_COUNT_NAME)

// How often Name has been offered, by the index (0 when it has no line).
// The I/O error latch is as it was.
STARTUP_ONLY static uint16_t OffersSoFar(TextView name) {
    uint16_t pending = IoResult();
    uint16_t offers = OfferCount(name);
    NoteIoError(pending);
    return offers;
}

// Moves the held Source (QVX~HOLD\...\Name) into QVX~HOLD\ASIDE, under a
// new last character when the name is taken there. The latch is clear before
// and after.
STARTUP_ONLY static void SetAside(TextView source, TextView name) {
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
    uint16_t error = 80;
    if (!kept.Empty()) {
        RenameFile(source, target);
        error = IoResult();
    }
    if (error != 0) {
        LogFile("Error: could not set aside, not offered: ", source, error);
        return;
    }
    static_assert(HoldOffers == 5, "the entries name the number of offers");
    Text255 line = TextView("Set aside, no confirmation in 5 sessions: ");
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

// Offers the held files in the hold's subdirectory Slot ("1" to "9", "A"
// to "Z"; "" the hold itself, where an older hold kept them), appending each
// to List and its count to Counts. InUse is set when a file is held. Its
// error, 0 when all were offered.
STARTUP_ONLY static uint16_t OfferFilesIn(TextView slot, TextFile& list, TextFile& counts, bool& inUse) {
    Text255 dir = HoldPrefix;
    Add(dir, slot);
    if (slot.length > 0) Add(dir, "\\");
    Text255 mask = dir;
    Add(mask, "*.*");
    DosFindData found;
    uint16_t error = 0;
    for (uint16_t more = DosFindFirst(ToCText(mask).chars, 0, found); more == 0; more = DosFindNext(found)) {
        TextView name(found.name);
        Text255 line = dir;
        Add(line, name);
        // The name in the index: the path under the hold.
        Text255 held = Copy(line, HoldPrefix.length + 1, 255);
        inUse = true;
        uint16_t offers = OffersSoFar(held);
        if (offers >= HoldOffers) {
            SetAside(line, name);
            continue;
        }
        // The mailer's entries come first; HydraCom sends in the list's order
        // and reads a line's first word: the count after it is ours.
        Add(held, " ");
        Add(held, WordToText(static_cast<uint16_t>(offers + 1)));
        TextWriteLine(counts, held);
        Add(line, " ;");
        Add(line, WordToText(static_cast<uint16_t>(offers + 1)));
        TextWriteLine(list, line);
        line.length = static_cast<uint8_t>(dir.length + name.length);
        error = IoResult();
        if (error != 0) break;
        Text255 message = TextView("Offered again (");
        Add(message, WordToText(static_cast<uint16_t>(offers + 1)));
        Add(message, " of 5): ");
        Add(message, line);
        LogLine(message);
    }
    return error;
}

void OfferHeldFiles(BridgeRecord& bridge) {
    if (bridge.FirstBatch) return;
    // A count of an earlier session that did not settle is not this one's.
    DeleteFile(HoldCountName);
    IoResult();
    if (!EntryExists(HOLD_DIR)) {
        // Nothing held: a count left behind would not belong to a new hold.
        DeleteFile(HoldIndexName);
        IoResult();
        return;
    }
    bool inUse = ReportSetAside();
    TextFile list;
    TextFile counts;
    // Without batch #1's list (or with one that cannot be written) the run
    // ends later with that list's error; the held files wait.
    TextAppend(list, SEND_LIST_NAME);
    if (list.isOpen) TextRewrite(counts, HoldCountName);
    uint16_t error = IoResult();
    for (char slot = '0'; error == 0 && slot <= 'Z'; slot = slot == '9' ? 'A' : static_cast<char>(slot + 1)) {
        error = OfferFilesIn(TextView(&slot, slot == '0' ? 0 : 1), list, counts, inUse);
    }
    if (list.isOpen) TextClose(list);
    if (counts.isOpen) TextClose(counts);
    if (error == 0) error = IoResult();
    IoResult();
    if (error != 0) {
        // The held files stay held; the count of this session is not kept.
        LogFile("Error: the held files are not all offered in this session", "", error);
        DeleteFile(HoldCountName);
        IoResult();
        return;
    }
    if (!inUse) {
        // An empty hold goes (it stays while anything is left in it).
        DeleteFile(HoldCountName);
        DeleteFile(HoldIndexName);
        IoResult();
        RemoveDirectory(HOLD_ASIDE_DIR);
        IoResult();
        RemoveEmptyPlaces();
        RemoveDirectory(HOLD_DIR);
    }
    IoResult();
}

// HydraCom keeps an unfinished reception in HYDTEMP as BAD-XFER.nnn, with a
// line "REALNAME TEMPNAME SIZE TIME" in BAD-XFER.LOG, and resumes into it
// when the remote offers that file again as it was. Offered in another
// version, the file is received afresh, and the old part is never resumed:
// batch #2 of the session in which the real file arrives whole says once
// that the part may be deleted, and records the part in QVX~PART.LST so that
// later sessions pass over it in silence. An entry goes when its part does.
//
// This runs after HydraCom and costs HydraCom memory, so the record is one
// line: each part by its number and its time, date and size, a letter for
// every four bits. It holds the parts of thirteen such receptions; one
// beyond them is reported stale all the same, but later on as before.
#include "bridge.h"

#include "platform.h"

// A part in the record: its number, then its time, date and size, a letter
// for every four bits.
static void PartEntry(const DosFindData& found, BoundedString<19>& entry) {
    char* text = entry.chars;
    for (uint8_t i = 9; i < 12; ++i) *text++ = found.name[i];
    for (const uint8_t* byte = &found.attribute + 1; byte != reinterpret_cast<const uint8_t*>(found.name); ++byte) {
        *text++ = static_cast<char>('A' + (*byte >> 4));
        *text++ = static_cast<char>('A' + (*byte & 15));
    }
    entry.length = 19;
}

// The record, empty when there is none. Tolerant.
static void ReadRecord(Text255& record) {
    TextFile file;
    TextReset(file, STALE_PARTS_NAME);
    if (file.isOpen) {
        TextReadLine(file, record.Span());
        TextClose(file);
    }
    IoResult();
}

bool IsRecordedPart(const DosFindData& found) {
    uint16_t pending = IoResult();
    Text255 record;
    BoundedString<19> entry;
    ReadRecord(record);
    PartEntry(found, entry);
    NoteIoError(pending);
    return Pos(entry, record) != 0;
}

// The log's entry for the part Name that Record does not hold, in Why
// (the placement's "Left in HYDTEMP" entry, with the reason); true when it
// is stale: its real file, by BAD-XFER.LOG, lies in HYDTEMP, received whole.
static bool StaleSinceNow(TextView name, Text255& why) {
    TextFile list;
    BoundedString<12> real;
    TextReset(list, RECEIVE_DIR "\\BAD-XFER.LOG");
    while (real.Empty() && !TextEof(list)) {
        TextReadLine(list, why.Span());
        if (SameText(WordOf(why, 2), name)) real = WordOf(why, 1);
    }
    if (list.isOpen) TextClose(list);
    IoResult();
    why = TextView(RECEIVE_DIR "\\");
    Add(why, real);
    bool stale = !real.Empty() && FileExists(why);
    why = TextView("Left in " RECEIVE_DIR ": ");
    Add(why, name);
    if (stale) {
        Add(why, " (stale: ");
        Add(why, real);
        Add(why, " arrived complete; it may be deleted)");
    } else {
        Add(why, " (HydraCom resumes it at a later session)");
    }
    return stale;
}

void ReportParts() {
    BoundedString<19> entry;
    DosFindData found;
    Text255 record;
    Text255 kept;
    Text255 why;
    ReadRecord(record);
    for (uint16_t error = DosFindFirst(RECEIVE_DIR "\\BAD-XFER.*", 0x27, found); error == 0;
         error = DosFindNext(found)) {
        // HydraCom numbers its parts; BAD-XFER.LOG is its list of them.
        if (found.name[9] == 'L') continue;
        PartEntry(found, entry);
        if (Pos(entry, record) == 0) {
            TextView name(found.name);
            bool stale = StaleSinceNow(name, why);
            LogLine(why);
            if (!stale) continue;
        }
        Add(kept, entry);
    }
    IoResult();
    if (kept.Empty()) {
        DeleteFile(STALE_PARTS_NAME);
    } else {
        TextFile file;
        TextRewrite(file, STALE_PARTS_NAME);
        TextWriteLine(file, kept);
        if (file.isOpen) TextClose(file);
    }
    IoResult();
}

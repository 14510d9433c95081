// Batch #2 copies the mailer's files into the hold before HydraCom runs:
// when our memory cannot come back after HydraCom, nothing of ours runs
// again, and the mailer deletes its mail all the same. Start-up code; the
// hold settles the copies after HydraCom (outgoing_hold.cpp).
#include "bridge.h"

#include "platform.h"

static constexpr TextView HoldPrefix(HOLD_DIR "\\");
static constexpr TextView HoldTempName(HOLD_TEMP_NAME);
static constexpr TextView HoldCopiesName(HOLD_COPIES_NAME);

// The part of Path after its last "\" or ":".
STARTUP_ONLY static TextView BareName(TextView path) {
    unsigned start = path.length;
    while (start > 0 && path.chars[start - 1] != '\\' && path.chars[start - 1] != ':') --start;
    return TextView(path.chars + start, static_cast<uint8_t>(path.length - start));
}

// Copies Entry into the hold, into Target, through Buffer: first under the
// temporary name, then renamed into the first of the hold's subdirectories
// 1 to 9, then A to Z, where the name is free (made when needed). DOS never
// lets a rename replace an entry, so the rename itself finds the free place:
// in a place of hundreds of files each lookup reads the whole directory. Its
// error, 0 when the copy is there; no name, or no free place: DOS's "file
// exists".
STARTUP_ONLY static uint16_t CopyIntoHold(TextView entry, Text255& target, uint8_t* buffer, uint16_t size) {
    TextView name = BareName(entry);
    if (name.length == 0) return 80;
    BinaryFile from;
    BinaryFile to;
    BinaryOpen(from, entry, OpenRead);
    BinaryCreate(to, HoldTempName);
    uint16_t got;
    while ((got = BinaryRead(from, buffer, size)) != 0) BinaryWrite(to, buffer, got);
    uint16_t error = IoResult();
    // The copy carries the original's date and time, so that the remote
    // resumes or skips it as it would the original.
    uint16_t time;
    uint16_t date;
    if (error == 0 && DosGetFileTime(from.handle, time, date) == 0) DosSetFileTime(to.handle, time, date);
    NoteIoError(error);
    // Closing one that is not open only adds to the error there is.
    BinaryClose(from);
    BinaryClose(to);
    error = IoResult();
    // Made under the temporary name and renamed when complete, so that one
    // cut short (a full disk, a crash) never passes for a held file.
    for (char slot = '1'; error == 0; slot = slot == '9' ? 'A' : static_cast<char>(slot + 1)) {
        if (slot > 'Z') {
            error = 80;
            break;
        }
        target = HoldPrefix;
        Add(target, TextView(&slot, 1));
        MakeDirectory(target);
        IoResult();
        Add(target, "\\");
        Add(target, name);
        RenameFile(HoldTempName, target);
        error = IoResult();
        // Refused because the name is taken in this place: the next one.
        if (error == 0 || !EntryExists(target)) break;
        error = 0;
    }
    if (error != 0) {
        DeleteFile(HoldTempName);
        IoResult();
    }
    return error;
}

void SecureOutgoingFiles(BridgeRecord& bridge) {
    if (bridge.FirstBatch) return;
    TextFile list;
    TextFile copies;
    TextReset(list, SEND_LIST_NAME);
    if (IoResult() == 0) TextRewrite(copies, HoldCopiesName);
    IoResult();
    Text255 line;
    Text255 entry;
    // On the stack, which is deepest here: 2 KB, DOS's cluster size on most
    // hard disks of the time.
    uint8_t buffer[2048];
    bool holdMade = false;
    // Without batch #1's list there is nothing to copy; the run ends later
    // with that list's error. Without the copies' list nothing is copied,
    // and each file is reported when the hold is settled.
    while (copies.isOpen && !TextEof(list)) {
        TextReadLine(list, line.Span());
        if (IoResult() != 0) break;
        entry = ListEntryName(line);
        if (entry.Empty() || IsHeldEntry(entry)) continue;
        if (!holdMade) {
            MakeDirectory(HOLD_DIR);
            IoResult();
            holdMade = true;
        }
        // Line: the copy, or the error that kept it from being made.
        uint16_t error = CopyIntoHold(entry, line, buffer, sizeof buffer);
        if (error != 0) line = WordToText(error);
        TextWriteLine(copies, line);
        IoResult();
    }
    TextClose(list);
    TextClose(copies);
    IoResult();
}


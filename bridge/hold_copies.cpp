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

// The place in the hold for Entry's file: the first of its subdirectories
// 1 to 9, then A to Z, where the name is free (made when needed). False for
// an entry without a name, or with no free place.
STARTUP_ONLY static bool HoldSlotFor(TextView entry, Text255& target) {
    TextView name = BareName(entry);
    MakeDirectory(HOLD_DIR);
    IoResult();
    for (char slot = '1'; name.length > 0 && slot <= 'Z'; slot = slot == '9' ? 'A' : static_cast<char>(slot + 1)) {
        target = HoldPrefix;
        Add(target, TextView(&slot, 1));
        MakeDirectory(target);
        IoResult();
        Add(target, "\\");
        Add(target, name);
        if (!EntryExists(target)) return true;
    }
    return false;
}

// Copies Entry into the hold, into Target, through Buffer. Its error, 0 when
// the copy is there; no name, or no free place: DOS's "file exists".
STARTUP_ONLY static uint16_t CopyIntoHold(TextView entry, Text255& target, uint8_t* buffer, uint16_t size) {
    if (!HoldSlotFor(entry, target)) return 80;
    // The copy carries the original's date and time, so that the remote
    // resumes or skips it as it would the original.
    DosFindData original;
    bool stamped = DosFindFirst(ToCText(entry).chars, AttrReadOnly | AttrHidden | AttrSystem | AttrArchive,
                                original) == 0;
    BinaryFile from;
    BinaryFile to;
    BinaryOpen(from, entry, OpenRead);
    BinaryCreate(to, HoldTempName);
    uint16_t got;
    while ((got = BinaryRead(from, buffer, size)) != 0) BinaryWrite(to, buffer, got);
    uint16_t error = IoResult();
    if (stamped && error == 0) DosSetFileTime(to.handle, original.time, original.date);
    NoteIoError(error);
    // Closing one that is not open only adds to the error there is.
    BinaryClose(from);
    BinaryClose(to);
    // Made under the temporary name and renamed when complete, so that one
    // cut short (a full disk, a crash) never passes for a held file.
    RenameFile(HoldTempName, target);
    error = IoResult();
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
    // Without batch #1's list there is nothing to copy; the run ends later
    // with that list's error. Without the copies' list nothing is copied,
    // and each file is reported when the hold is settled.
    while (copies.isOpen && !TextEof(list)) {
        TextReadLine(list, line.Span());
        if (IoResult() != 0) break;
        entry = ListEntryName(line);
        if (entry.Empty() || IsHeldEntry(entry)) continue;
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


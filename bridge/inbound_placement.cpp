// At the end of batch #2 the files HydraCom received into HYDTEMP go where
// zmtemp.log already says they are: mail to MailInbound, the rest to
// FileInbound. Each move is a rename, so a file lies whole either in HYDTEMP
// or in its inbound directory, whatever ends the run.
#include "bridge.h"

#include "../common/resident.h"
#include "platform.h"

static constexpr TextView ReceiveDir("HYDTEMP\\");

// Dir + Name, the path of an entry.
static Text255 PathOf(TextView dir, TextView name) {
    Text255 path = dir;
    Add(path, name);
    return path;
}

// The name an older inbound file moves to: Name with its last character
// replaced by "1" to "9", then "A" to "Z", the first that is free.
static BoundedString<12> FreeAlternative(TextView targetDir, TextView name) {
    BoundedString<12> alt(name);
    alt.chars[alt.length - 1] = '1';
    while (FileExists(PathOf(targetDir, alt))) {
        char& last = alt.chars[alt.length - 1];
        last = last == '9' ? 'A' : static_cast<char>(last + 1);
        // All 35 taken: the new file stays in HYDTEMP for a later session.
        if (last > 'Z') ExitProgram(ExitNoFreeName);
    }
    return alt;
}

void MoveInbound(TextView mask, TextView sourceDir, TextView targetDir, uint8_t attributes) {
    DosFindData found;
    uint16_t error = DosFindFirst(ToCText(PathOf(sourceDir, mask)).chars, attributes, found);
    while (error == 0) {
        BoundedString<12> name(found.name);
        // HydraCom's failed receptions stay where they are.
        if (name.length > 0 && Pos("BAD-XFER", name) == 0) {
            // An older file of the same name moves aside first; the new one
            // takes its name.
            Text255 target = PathOf(targetDir, name);
            if (FileExists(target)) {
                RenameFile(target, PathOf(targetDir, FreeAlternative(targetDir, name)));
                CheckIo("MoveInbound/rename", target);
            }
            Text255 source = PathOf(sourceDir, name);
            RenameFile(source, target);
            CheckIo("MoveInbound/rename", source);
        }
        error = DosFindNext(found);
    }
}

void PlaceInboundFiles(BridgeRecord& bridge) {
    // HydraCom is done with batch #1's send list. It goes before anything
    // moves: with no download directory the files land in CrossPoint's
    // directory, and a received QUORVIX.PAR would otherwise take the list's
    // name and then be deleted in its place.
    DeleteFile("quorvix.par");
    CheckIo("PlaceInboundFiles/delete", "quorvix.par");
    for (const BoundedString<2>& day : DayTable) {
        Text255 mask = TextView("*.");
        Add(mask, day);
        Add(mask, "?");
        MoveInbound(mask, ReceiveDir, bridge.MailInbound, 0x3F);
    }
    MoveInbound("*.PKT", ReceiveDir, bridge.MailInbound, 0x3F);
    MoveInbound("*.*", ReceiveDir, bridge.FileInbound, 0x27);
    // Fails, unreported, while anything is left in it (a BAD-XFER file, say).
    RemoveDirectory("HydTemp");
    IoResult();
}

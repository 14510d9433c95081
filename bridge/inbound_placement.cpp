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

// With no inbound directory the files land in CrossPoint's own directory.
// There a received program, or a file that we or the mailer read there, must
// not take the place of ours (a caller could plant a QUORVIX.EXE that the
// mailer would run next time): it stays in HYDTEMP, and the log says so.
static bool SameName(TextView name, const char* upper) {
    TextView other(upper);
    if (name.length != other.length) return false;
    for (unsigned i = 0; i < name.length; ++i) {
        char c = name.chars[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != other.chars[i]) return false;
    }
    return true;
}

static bool WouldReplaceOurs(TextView targetDir, TextView name) {
    if (targetDir.length != 0) return false;
    static const char* const ours[] = {"ZMTEMP.LOG", "XPTEMP.LOG", "QVX~TEMP.LOG", "XPOINT.CFG",
                                       "QUORVIX.LOG"};
    for (const char* own : ours) {
        if (SameName(name, own)) return true;
    }
    uint8_t dot = Pos(".", name);
    if (dot == 0) return false;
    TextView extension(name.chars + dot, static_cast<uint8_t>(name.length - dot));
    return SameName(extension, "EXE") || SameName(extension, "COM") || SameName(extension, "BAT");
}

void MoveInbound(TextView mask, TextView sourceDir, TextView targetDir, uint8_t attributes) {
    DosFindData found;
    uint16_t error = DosFindFirst(ToCText(PathOf(sourceDir, mask)).chars, attributes, found);
    while (error == 0) {
        BoundedString<12> name(found.name);
        // HydraCom's failed receptions stay where they are.
        if (name.length > 0 && Pos("BAD-XFER", name) == 0 && WouldReplaceOurs(targetDir, name)) {
            Text255 entry = TextView("Left in HYDTEMP: ");
            Add(entry, name);
            LogLine(entry);
        } else if (name.length > 0 && Pos("BAD-XFER", name) == 0) {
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

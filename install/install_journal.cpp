// Every rename the installation makes in CrossPoint's directory, kept so that
// a step that fails later can take all of them back, the last first. A file
// taken back returns to the directory entry it left, so a disk that ran full
// does not stop that too.
#include "install.h"

#include "platform.h"

namespace {

struct Rename {
    BoundedString<24> from; // relative to XpDir
    BoundedString<24> to;
};

// The most one installation makes is 12: eight moves of an older
// installation (the mailer among them), the older revive.bat, the script
// and the two programs.
Rename Journal[16];
unsigned JournalLength;

void WriteError(TextArg what, uint16_t error) {
    WriteLine(TextView("Error: ") + what + " (DOS error " + WordToText(error) + ").");
}

// The DOS commands, run in XpDir, that do what a failed take-back could not.
void WriteCommandsFor(const Rename& rename) {
    uint8_t slash = Pos("\\", rename.to);
    if (slash == 0) {
        WriteLine(TextView("  ren ") + rename.to + " " + rename.from);
    } else {
        WriteLine(TextView("  copy ") + rename.to + " " + rename.from);
        WriteLine(TextView("  del ") + rename.to);
    }
}

}  // namespace

LastFailure Failure;

bool JournalRename(TextArg from, TextArg to) {
    RenameFile(Install.XpDir + from, Install.XpDir + to);
    uint16_t error = IoResult();
    if (error != 0) {
        Failure.error = error;
        Failure.what = TextView("moving ") + Install.XpDir + UpperCase(from) + " to " + Install.XpDir + UpperCase(to);
        return false;
    }
    Journal[JournalLength].from = from;
    Journal[JournalLength].to = to;
    ++JournalLength;
    return true;
}

bool TakeBack() {
    bool whole = true;
    while (JournalLength > 0) {
        const Rename& rename = Journal[--JournalLength];
        RenameFile(Install.XpDir + rename.to, Install.XpDir + rename.from);
        uint16_t error = IoResult();
        if (error == 0) continue;
        whole = false;
        WriteError(TextView("could not put back ") + Install.XpDir + UpperCase(rename.from), error);
        WriteLine(TextView("To put it back, run in ") + Install.XpDir + ":");
        WriteCommandsFor(rename);
    }
    return whole;
}

void ForgetJournal() {
    JournalLength = 0;
}

void WriteFailure() {
    WriteError(Failure.what, Failure.error);
}

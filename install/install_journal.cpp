// Every rename the installation makes in CrossPoint's directory is planned
// in full before the first one, and the plan is written there before
// anything else changes: as QVX~INST.CPY while the copies are made, renamed
// QVX~INST.JNL once they are all there and the renames begin. A run that
// fails half way takes its renames back at once; a run that a power loss or
// a reset cut off is finished or taken back by the next INSTALL, which
// finds the plan.
//
// A rename is one DOS call: it has happened or it has not. Under
// QVX~INST.CPY none has. Under QVX~INST.JNL every planned old name existed
// when the renames began, so, taken back the last first, a planned rename
// has happened exactly when its new name exists and its old one does not:
// the plan alone tells what to undo, after any number of cut-off runs.
#include "install.h"

#include "platform.h"

namespace {

struct Rename {
    BoundedString<24> from; // relative to XpDir
    BoundedString<24> to;
};

// The most one installation plans is 12: eight moves of an older
// installation (the mailer among them), the older revive.bat, the script
// and the two programs.
Rename Plan[16];
unsigned PlanLength;
unsigned PlanDone;   // renames this run has made
bool PlanMadeBackup; // the installation makes the backup directory

const char CopyingJournal[] = "qvx~inst.cpy";
const char MovingJournal[] = "qvx~inst.jnl";
const char JournalTitle[] = "Quorvix installation journal";
const char MadeBackupLine[] = "md quorvix.old";
const char JournalEnd[] = "end";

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

bool Exists(TextView name) {
    return EntryExists(Install.XpDir + name);
}

void DeleteQuietly(TextView name) {
    DeleteFile(Install.XpDir + name);
    IoResult();
}

// The names of the programs and the script while they wait, ours alone.
const char* const TemporaryNames[] = {"revive.$$$", "xp-fm.$$$", "quorvix.$$$"};

}  // namespace

LastFailure Failure;

void PlanRename(TextArg from, TextArg to) {
    if (PlanLength == sizeof Plan / sizeof Plan[0]) return; // never reached: the plan has room for every name
    Plan[PlanLength].from = from;
    Plan[PlanLength].to = to;
    ++PlanLength;
}

unsigned PlannedRenames() {
    return PlanLength;
}

uint16_t WriteJournal(bool madeBackup) {
    PlanMadeBackup = madeBackup;
    TextFile file;
    Text255 path = Install.XpDir + CopyingJournal;
    TextRewrite(file, path);
    TextWriteLine(file, JournalTitle);
    if (madeBackup) TextWriteLine(file, MadeBackupLine);
    for (unsigned i = 0; i < PlanLength; ++i) {
        Text255 line = TextView("ren ") + Plan[i].from + " " + Plan[i].to;
        TextWriteLine(file, line);
    }
    TextWriteLine(file, JournalEnd);
    if (file.isOpen) TextClose(file);
    DosFlushBuffers(); // the plan is on the disk before anything it plans
    uint16_t error = IoResult();
    if (error != 0) {
        Failure.error = error;
        Failure.what = TextView("writing ") + Install.XpDir + UpperCase(CopyingJournal);
    }
    return error;
}

bool StartMoving() {
    DosFlushBuffers(); // the copies are on the disk before the journal says so
    RenameFile(Install.XpDir + CopyingJournal, Install.XpDir + MovingJournal);
    DosFlushBuffers();
    Failure.error = IoResult();
    if (Failure.error == 0) return true;
    Failure.what = TextView("moving ") + Install.XpDir + UpperCase(CopyingJournal) + " to " + Install.XpDir +
                   UpperCase(MovingJournal);
    return false;
}

bool RunPlan(unsigned count) {
    for (unsigned end = PlanDone + count; PlanDone < end && PlanDone < PlanLength; ++PlanDone) {
        const Rename& rename = Plan[PlanDone];
        RenameFile(Install.XpDir + rename.from, Install.XpDir + rename.to);
        DosFlushBuffers(); // one rename on the disk at a time, in the order of the plan
        uint16_t error = IoResult();
        if (error != 0) {
            Failure.error = error;
            Failure.what = TextView("moving ") + Install.XpDir + UpperCase(rename.from) + " to " + Install.XpDir +
                           UpperCase(rename.to);
            return false;
        }
    }
    return true;
}

// Back to the journal of the copies, once every rename is taken back: the
// temporaries may then go, which the journal of the renames would read as
// renames made.
static bool LeaveMoving() {
    if (!FileExists(Install.XpDir + MovingJournal)) return true;
    RenameFile(Install.XpDir + MovingJournal, Install.XpDir + CopyingJournal);
    DosFlushBuffers();
    uint16_t error = IoResult();
    if (error == 0) return true;
    Failure.error = error;
    WriteError(TextView("could not rename ") + Install.XpDir + UpperCase(MovingJournal), error);
    return false;
}

bool TakeBack() {
    bool whole = true;
    for (unsigned i = PlanDone; i-- > 0;) {
        const Rename& rename = Plan[i];
        if (!Exists(rename.to) || Exists(rename.from)) continue; // never made
        RenameFile(Install.XpDir + rename.to, Install.XpDir + rename.from);
        DosFlushBuffers();
        uint16_t error = IoResult();
        if (error == 0) continue;
        whole = false;
        Failure.error = error;
        WriteError(TextView("could not put back ") + Install.XpDir + UpperCase(rename.from), error);
        WriteLine(TextView("To put it back, run in ") + Install.XpDir + ":");
        WriteCommandsFor(rename);
    }
    PlanDone = 0;
    return whole && LeaveMoving();
}

bool TakeBackWhole(bool madeBackup) {
    if (!TakeBack()) return false;
    RemoveTemporaries();
    if (madeBackup) {
        RemoveDirectory(Install.XpDir + "quorvix.old");
        IoResult();
    }
    ForgetJournal();
    return true;
}

void RemoveTemporaries() {
    for (const char* name : TemporaryNames) DeleteQuietly(name);
}

void ForgetJournal() {
    DosFlushBuffers(); // what the run did last is on the disk before its journal goes
    DeleteQuietly(CopyingJournal);
    DeleteQuietly(MovingJournal);
    DosFlushBuffers();
    PlanLength = 0;
    PlanDone = 0;
    PlanMadeBackup = false;
}

bool LastRenameMade() {
    if (PlanLength == 0) return false;
    const Rename& last = Plan[PlanLength - 1];
    return Exists(last.to) && !Exists(last.from);
}

// Reads the plan of a run that never ended from Name; every rename in it
// counts as one that may have been made. False when the run was cut off
// while writing it (nothing else had changed then).
static bool ReadJournal(const char* name) {
    PlanLength = 0;
    PlanDone = 0;
    PlanMadeBackup = false;
    TextFile file;
    Text255 line;
    bool complete = false;
    bool titled = false;
    Text255 path = Install.XpDir + name;
    TextReset(file, path);
    while (file.isOpen && !complete && !TextEof(file)) {
        TextReadLine(file, line.Span());
        if (!titled) {
            titled = line.View() == TextView(JournalTitle);
            if (!titled) break;
        } else if (line.View() == TextView(JournalEnd)) {
            complete = true;
        } else if (line.View() == TextView(MadeBackupLine)) {
            PlanMadeBackup = true;
        } else if (Pos("ren ", line) == 1) {
            TextView rest = Copy(line, 5, 255);
            uint8_t blank = Pos(" ", rest);
            if (blank > 1) PlanRename(Copy(rest, 1, blank - 1), Copy(rest, blank + 1, 255));
        }
    }
    if (file.isOpen) TextClose(file);
    IoResult();
    PlanDone = PlanLength;
    return complete && PlanLength > 0;
}

bool FinishInterruptedRun() {
    bool moving = FileExists(Install.XpDir + MovingJournal);
    if (!moving && !FileExists(Install.XpDir + CopyingJournal)) return false;
    bool planned = ReadJournal(moving ? MovingJournal : CopyingJournal);
    if (!moving) PlanDone = 0; // cut off before the first rename
    if (moving && planned && LastRenameMade()) {
        // Everything is in place; only the leftovers of the run go.
        DeleteQuietly("revive.$$o");
        ForgetJournal();
        WriteLineEnd();
        WriteLine("The installation that was cut off earlier had put everything in place.");
        WriteLine("Installation complete.");
        return true;
    }
    bool whole = TakeBackWhole(PlanMadeBackup);
    if (whole) {
        WriteLineEnd();
        WriteLine("An installation was cut off earlier (a power loss or a reset). It is taken");
        WriteLine(TextView("back: ") + Install.XpDir + " is as it was before it.");
        return false;
    }
    // The journal stays, so that the next INSTALL tries again.
    WriteLine("Installation aborted.");
    WriteLineEnd();
    ExitProgram(Failure.error);
}

void WriteFailure() {
    WriteError(Failure.what, Failure.error);
}

// The work after "yes": what an older installation left and CrossPoint's
// mailer go into the backup, the distribution's xp-fm.exe and quorvix.exe
// are copied from the current directory into CrossPoint's, and revive.bat is
// written to undo it all.
//
// Never half of it: what would stop it was looked for before the question;
// every rename is planned and the plan written to disk before anything
// changes (install_journal.cpp); the copies, the only steps that need room,
// are made under temporary names before anything moves; a failure takes
// every rename back, and so does the next INSTALL after a power loss. The
// copies take their real names last, the bridge before the mailer: while
// quorvix.exe is missing, an xp-fm.exe in CrossPoint's directory is
// CrossPoint's own, which revive.bat relies on.
#include "install.h"

#include "platform.h"

// The DOS build has no heap and one 64 KB segment for code, data and stack,
// so every copy goes through this one buffer, piece by piece.
static uint8_t CopyBuffer[16384];

uint16_t CopyToTarget(TextArg name, TextArg target) {
    if (!FileExists(name)) {
        // Written here as the other missing files are; nothing more to say.
        WriteLine(TextView("Error: ") + name + " not found.");
        Failure.error = ErrorFileNotFound;
        Failure.what = TextView();
        return ErrorFileNotFound;
    }
    WriteLine(TextView("Copying ") + name);
    BinaryFile source;
    BinaryFile copy;
    BinaryOpen(source, name, OpenRead);
    BinaryCreate(copy, target);
    for (;;) {
        uint16_t got = BinaryRead(source, CopyBuffer, sizeof CopyBuffer);
        if (got == 0) break;
        BinaryWrite(copy, CopyBuffer, got); // a short write is a failure (disk full)
        if (got < sizeof CopyBuffer) break;
    }
    // Handles go back even while an error is pending.
    if (source.isOpen) BinaryClose(source);
    if (copy.isOpen) BinaryClose(copy);
    uint16_t error = IoResult();
    if (error != 0) {
        DeleteFile(target);
        IoResult();
        Failure.error = error;
        Failure.what = TextView("copying ") + name + " to " + Install.XpDir;
    }
    return error;
}

// An older revive.bat steps aside under this name until the installation is
// complete.
static const char OlderScript[] = "revive.$$o";

// The copies, before anything of CrossPoint's moves: the script first and
// the largest file last, so that a disk that runs full does so in the
// middle of a file that has its first clusters.
static uint16_t CopyUnderTemporaryNames() {
    uint16_t error = WriteReviveBatch(Install.XpDir + "revive.$$$");
    if (error == 0) error = CopyToTarget("xp-fm.exe", Install.XpDir + "xp-fm.$$$");
    if (error == 0) error = CopyToTarget("quorvix.exe", Install.XpDir + "quorvix.$$$");
    return error;
}

// After a failure: everything moved goes back, the copies go, and the screen
// says how it ended. Never returns.
[[noreturn]] static void Undo(bool madeBackup) {
    bool whole = TakeBackWhole(madeBackup);
    WriteLine(whole ? "Nothing was changed." : "Everything else is as it was before.");
    WriteLineEnd();
    WriteLine("Installation aborted.");
    WriteLineEnd();
    ExitProgram(Failure.error);
}

void InstallFiles(OlderKind kind) {
    Text255 backup = Install.XpDir + "quorvix.old";
    bool madeBackup = !EntryExists(backup);
    unsigned olderMoves = PlanOlderMoves(kind);
    if (kind == NoOlder && FileExists(Install.XpDir + "xp-fm.exe")) PlanRename("xp-fm.exe", "quorvix.old\\xp-fm.exe");
    // Left by a run of an older INSTALL that broke off; ours alone.
    DeleteFile(Install.XpDir + OlderScript);
    IoResult();
    if (FileExists(Install.XpDir + "revive.bat")) PlanRename("revive.bat", OlderScript);
    PlanRename("revive.$$$", "revive.bat");
    PlanRename("quorvix.$$$", "quorvix.exe");
    PlanRename("xp-fm.$$$", "xp-fm.exe");
    unsigned lastMoves = PlannedRenames() - olderMoves;

    if (WriteJournal(madeBackup) != 0) {
        WriteFailure();
        Undo(false);
    }
    if (madeBackup) {
        MakeDirectory(backup);
        Failure.error = IoResult();
        if (Failure.error != 0) {
            Failure.what = TextView("making the directory ") + Install.XpDir + "QUORVIX.OLD";
            WriteFailure();
            Undo(false);
        }
    }
    if (CopyUnderTemporaryNames() != 0) {
        if (!Failure.what.Empty()) WriteFailure();
        Undo(madeBackup);
    }
    if (!StartMoving()) {
        WriteFailure();
        Undo(madeBackup);
    }
    bool moved = RemoveOlderInstallations(kind, olderMoves);
    if (!moved && kind != NoOlder) WriteLineEnd(); // after "... found ...  "
    if (!moved || !RunPlan(lastMoves)) {
        WriteFailure();
        Undo(madeBackup);
    }
    DeleteFile(Install.XpDir + OlderScript);
    IoResult();
    ForgetJournal();
    WriteLineEnd();
    WriteLine("Installation complete.");
}

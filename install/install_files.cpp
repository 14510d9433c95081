// The work after "yes": what an older installation left and CrossPoint's
// mailer go into the backup, the distribution's xp-fm.exe and quorvix.exe
// are copied from the current directory into CrossPoint's, and revive.bat is
// written to undo it all.
//
// Never half of it: what would stop it is looked for first; the copies,
// the only steps that need room, are made under temporary names before
// anything moves; every move is recorded and taken back when a later step
// fails; the copies take their real names last.
#include "install.h"

#include "platform.h"


// The DOS build has no heap and one 64 KB segment for code, data and stack,
// so every copy goes through this one buffer, piece by piece.
static uint8_t CopyBuffer[16384];

// revive.bat, run in CrossPoint's directory, undoes the installation: with the
// flag of an active older installation in the backup it brings that one back
// whole; with the bridge installed it copies the whole backup back; otherwise
// it brings back only CrossPoint's mailer.
//
// Guard lines come first: run anywhere but beside a backup that holds the
// mailer (a second time, or from another directory, as the hint "Run
// C:\XP\REVIVE.BAT" invites), the script would delete the mailer that is
// there. It then changes nothing and says so. A backup without a mailer
// (CrossPoint had none) is undone too while the bridge is still installed;
// "DIR\nul" exists only for a directory.
static const char* const ReviveLines[] = {
    "@echo off",
    "if not exist revive.bat goto nobackup",
    "if exist quorvix.old\\xp-fm.exe goto revive",
    "if not exist quorvix.exe goto nobackup",
    "if exist quorvix.old\\nul goto revive",
    ":nobackup",
    "echo Nothing restored: no backup of the mailer (QUORVIX.OLD\\XP-FM.EXE) here.",
    "echo Run REVIVE.BAT in the CrossPoint directory to undo the installation.",
    "goto end",
    ":revive",
    "if not exist quorvix.old\\hydra.flg goto zmodem",
    "ren zm.exe pdzm.exe",
    "del xp-fm.exe",
    "del quorvix.exe",
    "copy quorvix.old\\*.*",
    "del quorvix.old\\*.*",
    "rd quorvix.old",
    "goto end",
    "",
    ":zmodem",
    "if not exist quorvix.exe goto nothydzmo",
    "del xp-fm.exe",
    "del quorvix.exe",
    "copy quorvix.old\\*.*",
    "del quorvix.old\\*.*",
    "rd quorvix.old",
    "goto end",
    "",
    ":nothydzmo",
    "del xp-fm.exe",
    "del quorvix.exe",
    "copy quorvix.old\\xp-fm.exe",
    "del quorvix.old\\xp-fm.exe",
    "rd quorvix.old",
    "",
    ":end",
};
static_assert(sizeof ReviveLines / sizeof ReviveLines[0] == 27 + 9, "revive.bat: 27 lines and the guard");

uint16_t ReviveSize() {
    uint16_t size = 0;
    for (const char* line : ReviveLines) size = static_cast<uint16_t>(size + TextView(line).length + 2);
    return size;
}

// Writes the script to Name; 0 or the DOS error.
static uint16_t WriteReviveBatch(TextArg name) {
    TextFile file;
    TextRewrite(file, name);
    for (const char* line : ReviveLines) TextWriteLine(file, line);
    if (file.isOpen) TextClose(file);
    uint16_t error = IoResult();
    if (error != 0) {
        Failure.error = error;
        Failure.what = TextView("writing ") + Install.XpDir + "REVIVE.BAT";
    }
    return error;
}

static void ReportMissing(TextView name) {
    WriteLine(TextView("Error: ") + name + " not found.");
    WriteLineEnd();
    WriteLine("Installation aborted.");
}

// A distribution file counts as missing when it is not here, or when "here"
// is CrossPoint's directory itself: there it is CrossPoint's own mailer,
// which the installation is about to move into the backup.
static bool Distributed(TextView name) {
    return FileExists(name) && ExpandPath(name) != ExpandPath(Install.XpDir + name);
}

bool DistributionPresent() {
    static const char* const names[] = {"xp-fm.exe", "quorvix.exe"};
    for (const char* name : names) {
        if (!Distributed(name)) {
            ReportMissing(name);
            return false;
        }
    }
    return true;
}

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

// The programs and the script wait under these names until everything else
// has moved; a name that is ours alone, replaced when a broken run left it.
static const char* const Temporary[][2] = {
    {"revive.$$$", "revive.bat"},
    {"xp-fm.$$$", "xp-fm.exe"},
    {"quorvix.$$$", "quorvix.exe"},
};
static const char OlderScript[] = "revive.$$o";

// The copies, before anything of CrossPoint's moves: the script first and
// the largest file last, so that a disk that runs full does so in the
// middle of a file that has its first clusters.
static uint16_t CopyUnderTemporaryNames() {
    uint16_t error = WriteReviveBatch(Install.XpDir + Temporary[0][0]);
    if (error == 0) error = CopyToTarget(Temporary[1][1], Install.XpDir + Temporary[1][0]);
    if (error == 0) error = CopyToTarget(Temporary[2][1], Install.XpDir + Temporary[2][0]);
    return error;
}

// The new script, mailer and bridge take their names; an older revive.bat
// steps aside until the installation is complete.
static bool GiveRealNames() {
    if (FileExists(Install.XpDir + Temporary[0][1])) {
        DeleteFile(Install.XpDir + OlderScript);
        IoResult();
        if (!JournalRename(Temporary[0][1], OlderScript)) return false;
    }
    for (const auto& names : Temporary) {
        if (!JournalRename(names[0], names[1])) return false;
    }
    return true;
}

// After a failure: everything moved goes back, the copies go, and the screen
// says how it ended. Never returns.
[[noreturn]] static void Undo(bool madeBackup) {
    bool whole = TakeBack();
    for (const auto& names : Temporary) {
        DeleteFile(Install.XpDir + names[0]);
        IoResult();
    }
    if (madeBackup) {
        RemoveDirectory(Install.XpDir + "quorvix.old");
        IoResult();
    }
    WriteLine(whole ? "Nothing was changed." : "Everything else is as it was before.");
    WriteLineEnd();
    WriteLine("Installation aborted.");
    WriteLineEnd();
    ExitProgram(Failure.error);
}

void InstallFiles() {
    OlderKind kind = FindOlderInstallation();
    if (!NothingInTheWay(kind)) return;

    Text255 backup = Install.XpDir + "quorvix.old";
    bool madeBackup = !EntryExists(backup);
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
    bool moved = RemoveOlderInstallations(kind);
    if (!moved && kind != NoOlder) WriteLineEnd(); // after "... found ...  "
    if (moved && FileExists(Install.XpDir + "xp-fm.exe")) moved = JournalRename("xp-fm.exe", "quorvix.old\\xp-fm.exe");
    if (!moved || !GiveRealNames()) {
        WriteFailure();
        Undo(madeBackup);
    }
    ForgetJournal();
    DeleteFile(Install.XpDir + OlderScript);
    IoResult();
    WriteLineEnd();
    WriteLine("Installation complete.");
}

// The last part of an installation: CrossPoint's mailer goes into the
// backup, revive.bat is written, and the distribution's xp-fm.exe and
// quorvix.exe are copied from the current directory into CrossPoint's.
#include "install.h"

#include "platform.h"


// The DOS build has no heap and one 64 KB segment for code, data and stack,
// so every copy goes through this one buffer, piece by piece.
static uint8_t CopyBuffer[32768];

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

static void WriteReviveBatch() {
    Text255 name = Install.XpDir + "revive.bat";
    TextFile file;
    TextRewrite(file, name);
    CheckIo("InstallFiles/create", name);
    for (const char* line : ReviveLines) {
        TextWriteLine(file, line);
        CheckIo("InstallFiles/write", name);
    }
    TextClose(file);
    CheckIo("InstallFiles/close", name);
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

void CopyToTarget(TextView name) {
    if (!FileExists(name)) {
        ReportMissing(name);
        Install.CopyMissed = true;
        return;
    }
    WriteLine(TextView("Copying ") + name);
    Text255 targetName = Install.XpDir + name;
    BinaryFile source;
    BinaryFile target;
    BinaryOpen(source, name, OpenRead);
    CheckIo("CopyToTarget/open", name);
    BinaryCreate(target, targetName);
    CheckIo("CopyToTarget/create", targetName);
    for (;;) {
        uint16_t got = BinaryRead(source, CopyBuffer, sizeof CopyBuffer);
        CheckIo("CopyToTarget/read", name);
        if (got == 0) break;
        BinaryWrite(target, CopyBuffer, got); // a short write is a failure (disk full)
        CheckIo("CopyToTarget/write", targetName);
        if (got < sizeof CopyBuffer) break;
    }
    BinaryClose(source);
    CheckIo("CopyToTarget/close", name);
    BinaryClose(target);
    CheckIo("CopyToTarget/close", targetName);
}

void InstallFiles() {
    MoveToBackup("xp-fm.exe");
    // A refused move ends the installer here, before revive.bat is touched, so
    // no script is left that would delete the mailer it could not back up.
    CheckIo("InstallFiles/move", "xp-fm.exe");
    // Written before the copies: a copy that fails (a full disk, say) then
    // still leaves the script that brings the mailer back from the backup.
    WriteReviveBatch();
    CopyToTarget("xp-fm.exe");
    if (!Install.CopyMissed) CopyToTarget("quorvix.exe");
    if (Install.CopyMissed) {
        // Only when a file vanished after DistributionPresent looked.
        WriteLine(TextView("Run ") + Install.XpDir + "REVIVE.BAT to restore backup.");
        return;
    }
    WriteLineEnd();
    WriteLine("Installation complete.");
}

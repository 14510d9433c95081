// revive.bat, run in CrossPoint's directory, undoes the installation: it puts
// back every file the backup QUORVIX.OLD holds (CrossPoint's mailer, and what
// an older installation left) and deletes the installed mailer and bridge.
//
// It works from what it finds, not from what the installation should have
// left, so that it also undoes an installation that a power loss cut off
// half way, and runs safely a second time or after a power loss of its own:
// - Guard lines first: run anywhere but beside its backup (a second time, or
//   from another directory, as the hint "Run C:\XP\REVIVE.BAT" invites) it
//   changes nothing and says so. "DIR\nul" exists only for a directory. An
//   installation cut off before it made the backup left only its journal
//   of the copies and the copies, which go.
// - CrossPoint's driver is named pdzm.exe again only while the backup holds
//   the older program zm.exe, which then takes its place.
// - A file comes back only onto a free name: it is first renamed in the
//   backup to NAME.EX~ (its claim), then copied, and the claim deleted once
//   the copy is there. A file of the same name that the backup does not own
//   is never overwritten; its backup stays in QUORVIX.OLD and is shown.
// - The installed mailer goes only when the backup holds CrossPoint's mailer
//   or the bridge is installed (the installation puts the bridge in place
//   before the mailer, so that before that point xp-fm.exe is CrossPoint's).
// - Held mail and HYDTEMP are never touched, only shown: without Quorvix the
//   held mail is never sent.
#include "install.h"

#include "platform.h"

static const char* const ReviveLines[] = {
    "@echo off",
    "if not exist revive.bat goto nobackup",
    "if exist quorvix.old\\nul goto revive",
    "if exist qvx~inst.cpy goto revive",
    ":nobackup",
    "echo Nothing restored: no backup of the mailer (QUORVIX.OLD\\XP-FM.EXE) here.",
    "echo Run REVIVE.BAT in the CrossPoint directory to undo the installation.",
    "goto end",
    ":revive",
    "if not exist qvx~hold\\nul goto nohold",
    "echo Warning: QVX~HOLD\\ holds outgoing mail that the mailer has already deleted",
    "echo from its outbound. Without Quorvix it is never sent. Move those files back",
    "echo into the outbound directory, or keep Quorvix (run INSTALL again). They are:",
    "dir qvx~hold",
    ":nohold",
    "if not exist hydtemp\\*.* goto notemp",
    "echo Warning: HYDTEMP\\ holds files that HydraCom received and Quorvix did not",
    "echo place (BAD-XFER.* are broken receptions). Move the ones you want to keep:",
    "dir hydtemp",
    ":notemp",
    "if exist quorvix.old\\zm.exe if exist zm.exe if not exist pdzm.exe ren zm.exe pdzm.exe",
    "if exist quorvix.old\\xp-fm.exe if exist xp-fm.exe del xp-fm.exe",
    "if exist quorvix.exe if exist xp-fm.exe del xp-fm.exe",
    "if exist quorvix.exe del quorvix.exe",
#define QVX_PUT_BACK(name, claim)                                                             \
    "if exist quorvix.old\\" name " if not exist " name " ren quorvix.old\\" name " " claim, \
    "if exist quorvix.old\\" claim " if exist " name " del " name,                            \
    "if exist quorvix.old\\" claim " copy quorvix.old\\" claim " " name,         \
    "if exist " name " if exist quorvix.old\\" claim " del quorvix.old\\" claim
    QVX_PUT_BACK("xp-fm.exe", "xp-fm.ex~"),
    QVX_PUT_BACK("zm.exe", "zm.ex~"),
    QVX_PUT_BACK("zm.sav", "zm.sa~"),
    QVX_PUT_BACK("pdzm.exe", "pdzm.ex~"),
    QVX_PUT_BACK("xp-fm.sav", "xp-fm.sa~"),
    QVX_PUT_BACK("quoroff.exe", "quoroff.ex~"),
    QVX_PUT_BACK("hydra.flg", "hydra.fl~"),
    QVX_PUT_BACK("switch.bat", "switch.ba~"),
    QVX_PUT_BACK("what.bat", "what.ba~"),
#undef QVX_PUT_BACK
    "if exist xp-fm.$$$ del xp-fm.$$$",
    "if exist quorvix.$$$ del quorvix.$$$",
    "if exist revive.$$$ del revive.$$$",
    "if exist revive.$$o del revive.$$o",
    "if exist qvx~inst.cpy del qvx~inst.cpy",
    "if exist qvx~inst.jnl del qvx~inst.jnl",
    "rd quorvix.old",
    "if not exist quorvix.old\\nul goto removed",
    ":kept",
    "echo QUORVIX.OLD\\ still holds files that were not put back, because a file of",
    "echo the same name is here. Compare them and keep the one you need:",
    "dir quorvix.old",
    "echo.",
    ":removed",
    "echo Quorvix removed.",
    "echo Files of Quorvix that may now be deleted:",
    "if exist qvx~hold\\nul echo   QVX~HOLD\\ and QVX~HOLD.LST, once the held mail is back in the outbound",
    "if exist hydtemp\\nul echo   HYDTEMP\\",
    "if exist qvx~part.lst echo   QVX~PART.LST",
    "if exist quorvix.par echo   QUORVIX.PAR",
    "if exist xptemp.log echo   XPTEMP.LOG",
    "if exist qvx~temp.log echo   QVX~TEMP.LOG",
    "echo   QUORVIX.LOG in CrossPoint's log directory (LOGDIR of XPOINT.CFG)",
    "echo   REVIVE.BAT",
    ":end",
};

uint16_t ReviveSize() {
    uint16_t size = 0;
    for (const char* line : ReviveLines) size = static_cast<uint16_t>(size + TextView(line).length + 2);
    return size;
}

uint16_t WriteReviveBatch(TextArg name) {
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

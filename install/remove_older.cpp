// Older versions stood in the place of CrossPoint's Zmodem driver zm.exe.
// An active one has its program as zm.exe and CrossPoint's driver as
// pdzm.exe; a deactivated one has its program parked as zm.sav beside
// CrossPoint's zm.exe. The older program is always the smaller one. Whatever
// such an installation left goes into the backup directory quorvix.old,
// where revive.bat finds it again.
//
// The moves are tolerant and their result is not fetched: a refused move
// stays pending in the I/O error latch, every later file operation is then
// skipped, and the next strict operation ends the installer with that error.
// A refusal the backup directory makes certain is found before the first move.
#include "install.h"

#include "platform.h"

static const char BackupName[] = "quorvix.old";

void MoveToBackup(TextView name) {
    if (FileExists(Install.XpDir + name)) {
        RenameFile(Install.XpDir + name, Install.XpDir + BackupName + "\\" + name);
    }
}

static bool Present(const char* name) {
    return FileExists(Install.XpDir + name);
}

static bool Smaller(const char* older, const char* other) {
    return FileSizeOf(Install.XpDir + older) < FileSizeOf(Install.XpDir + other);
}

// A move that the backup would refuse (it holds that name already, from an
// earlier run) is found before anything moves, and is pending from then on:
// every move is then skipped and the next strict step ends the installer with
// error 5. Moving up to the refused name would leave CrossPoint half taken
// apart, its mailer in the backup and no revive.bat written.
static void RefuseTakenNames(const char* const* names, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        if (FileExists(Install.XpDir + names[i]) && EntryExists(Install.XpDir + BackupName + "\\" + names[i])) {
            NoteIoError(ErrorAccessDenied);
        }
    }
}

static void MoveAllToBackup(const char* const* names, unsigned count) {
    for (unsigned i = 0; i < count; ++i) MoveToBackup(names[i]);
}

void RemoveOlderInstallations() {
    if (!EntryExists(Install.XpDir + BackupName)) MakeDirectory(Install.XpDir + BackupName);

    if (Present("hydra.flg") && Present("pdzm.exe") && Present("zm.exe") &&
        Smaller("zm.exe", "pdzm.exe")) {
        WriteText("Activated Quorvix found ...  ");
        static const char* const program[] = {"zm.exe"};
        static const char* const leftovers[] = {"xp-fm.exe",  "xp-fm.sav",  "quoroff.exe",
                                                "hydra.flg", "switch.bat", "what.bat"};
        RefuseTakenNames(program, 1);
        RefuseTakenNames(leftovers, sizeof leftovers / sizeof leftovers[0]);
        MoveAllToBackup(program, 1);
        RenameFile(Install.XpDir + "pdzm.exe", Install.XpDir + "zm.exe"); // CrossPoint's own driver back in place
        MoveAllToBackup(leftovers, sizeof leftovers / sizeof leftovers[0]);
        Install.Removed = true;
    } else if (Present("zm.sav") && Present("zm.exe") && Smaller("zm.sav", "zm.exe")) {
        WriteText("Deactivated Quorvix found ...  ");
        static const char* const leftovers[] = {"zm.sav",   "xp-fm.sav", "quoroff.exe",
                                                "hydra.flg", "switch.bat", "what.bat",
                                                "pdzm.exe",  "xp-fm.exe"};
        RefuseTakenNames(leftovers, sizeof leftovers / sizeof leftovers[0]);
        MoveAllToBackup(leftovers, sizeof leftovers / sizeof leftovers[0]);
        Install.Removed = true;
    }

    if (Install.Removed) {
        WriteLine("Quorvix successfully removed.");
        WriteLineEnd();
    }
}

// Older versions stood in the place of CrossPoint's Zmodem driver zm.exe.
// An active one has its program as zm.exe and CrossPoint's driver as
// pdzm.exe; a deactivated one has its program parked as zm.sav beside
// CrossPoint's zm.exe. The older program is always the smaller one. Whatever
// such an installation left goes into the backup directory quorvix.old,
// where revive.bat finds it again.
//
// Every move is planned before the first (install_journal.cpp), so that a
// step that fails later, or a power loss, takes all of them back; what would
// certainly be refused was found before the first move (install_checks.cpp).
#include "install.h"

#include "platform.h"

static bool Present(const char* name) {
    return FileExists(Install.XpDir + name);
}

static bool Smaller(const char* older, const char* other) {
    return FileSizeOf(Install.XpDir + older) < FileSizeOf(Install.XpDir + other);
}

OlderKind FindOlderInstallation() {
    if (Present("hydra.flg") && Present("pdzm.exe") && Present("zm.exe") && Smaller("zm.exe", "pdzm.exe")) {
        return ActiveOlder;
    }
    if (Present("zm.sav") && Present("zm.exe") && Smaller("zm.sav", "zm.exe")) return DeactivatedOlder;
    return NoOlder;
}

// The order in which they move. The active installation's program goes
// first, so that CrossPoint's driver can take its name back.
static const char* const ActiveNames[] = {"zm.exe",    "xp-fm.exe",  "xp-fm.sav", "quoroff.exe",
                                          "hydra.flg", "switch.bat", "what.bat"};
static const char* const DeactivatedNames[] = {"zm.sav",     "xp-fm.sav", "quoroff.exe", "hydra.flg",
                                               "switch.bat", "what.bat",  "pdzm.exe",    "xp-fm.exe"};
static const char* const MailerOnly[] = {"xp-fm.exe"};

const char* const* NamesToBackUp(OlderKind kind, unsigned& count) {
    switch (kind) {
    case ActiveOlder: count = sizeof ActiveNames / sizeof ActiveNames[0]; return ActiveNames;
    case DeactivatedOlder: count = sizeof DeactivatedNames / sizeof DeactivatedNames[0]; return DeactivatedNames;
    default: count = 1; return MailerOnly;
    }
}

unsigned PlanOlderMoves(OlderKind kind) {
    if (kind == NoOlder) return 0;
    unsigned before = PlannedRenames();
    unsigned count = 0;
    const char* const* names = NamesToBackUp(kind, count);
    for (unsigned i = 0; i < count; ++i) {
        if (Present(names[i])) PlanRename(names[i], TextView("quorvix.old\\") + names[i]);
        // CrossPoint's own driver back in place, once the older program is out of its way.
        if (kind == ActiveOlder && i == 0) PlanRename("pdzm.exe", "zm.exe");
    }
    return PlannedRenames() - before;
}

bool RemoveOlderInstallations(OlderKind kind, unsigned moves) {
    if (kind == NoOlder) return true;
    WriteText(kind == ActiveOlder ? "Activated Quorvix found ...  " : "Deactivated Quorvix found ...  ");
    if (!RunPlan(moves)) return false;
    Install.Removed = true;
    WriteLine("Quorvix successfully removed.");
    WriteLineEnd();
    return true;
}

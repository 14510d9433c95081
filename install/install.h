// The installer: finds CrossPoint, backs up what it replaces, copies the
// distribution's programs into place and writes revive.bat to undo it all.
#pragma once

#include "../common/common.h"

// What older versions of the product left in CrossPoint's directory.
enum OlderKind : uint8_t {
    NoOlder,          // nothing, or sizes that tell no older program apart
    ActiveOlder,      // its program as zm.exe, CrossPoint's driver as pdzm.exe
    DeactivatedOlder, // its program parked as zm.sav beside CrossPoint's zm.exe
};

// Everything one installation knows, zero-filled at start.
struct InstallRecord {
    BoundedString<79> XpDir; // CrossPoint's directory, upper case, ending in "\"
    bool XpFound;            // the prompt loop found xp.exe
    bool Removed;            // an older installation was moved to the backup
    char Answer;             // the last key read, 00h at start
};

extern InstallRecord Install;

// answer_keys.cpp. Code page 437 upper case: a-z and the German umlauts
// (81h, 84h, 94h); a text through it is UpperCase(Text, UpcaseGerman).
char UpcaseGerman(char c);
// After UpcaseGerman: the keys a question takes (Esc, J, N, Y), and those
// that mean yes (J, Y).
bool IsAcceptedKey(char key);
bool IsYesKey(char key);
// XpDir from XP, XPOINT or CROSSPOINT, the first that is set and not empty.
void LocateCrossPoint();

// install_driver.cpp holds the dialogue, from the title to the last line;
// ProgramMain (install_main.cpp) runs it and exits with code 0.
void RunInstallation();

// install_checks.cpp: what is known to stop the installation, found before
// the question and before anything changes. Each writes what stands in the
// way and what to do, and returns false.
// True when INSTALL runs elsewhere than in XpDir itself.
bool StartedOutsideCrossPoint();
// True when both distribution files stand in the current directory;
// otherwise writes "Error: NAME not found.", where it looked, an empty line
// and "Installation aborted.".
bool DistributionPresent();
// True when the distribution's xp-fm.exe starts Quorvix (it names
// quorvix.exe), or is packed so that this cannot be seen and the user
// answers yes to the warning. Refuses CrossPoint's plain mailer.
bool MailerStartsQuorvix();
// A backup that cannot take a file, a file that revive.bat could not
// restore, a disk without room for the copies.
bool NothingInTheWay(OlderKind kind);
// The names that move into the backup for an older installation of Kind,
// CrossPoint's mailer last (counted in Count).
const char* const* NamesToBackUp(OlderKind kind, unsigned& count);

// install_files.cpp: the work after "yes", over an older installation of
// Kind. Either the installation completes, or CrossPoint's directory is left
// as it was (the programs are copied under temporary names before anything
// moves, and what moved is put back when a later step fails), and the screen
// says which. Ends with the DOS error's number as exit code when an
// operation failed.
void InstallFiles(OlderKind kind);
// Copies Name from the current directory to Target; 0 or the DOS error
// (a short write on a full disk is 39). A missing Name gives 2, reported as
// "Error: NAME not found.". Target is removed again when the copy fails.
uint16_t CopyToTarget(TextArg name, TextArg target);

// remove_older.cpp.
OlderKind FindOlderInstallation(); // looks at names and sizes, changes nothing
// Plans the moves of what an older installation of Kind left into the
// backup directory; how many renames that takes.
unsigned PlanOlderMoves(OlderKind kind);
// Makes the next Moves planned renames (those of PlanOlderMoves), between
// "... found ...  " and "Quorvix successfully removed."; false when a move
// failed.
bool RemoveOlderInstallations(OlderKind kind, unsigned moves);

// install_journal.cpp: every rename the installation makes in CrossPoint's
// directory, planned before the first and kept on disk (QVX~INST.JNL), so
// that a failure, or a power loss, can be taken back.
// Adds the rename of From to To (both in XpDir, relative names) to the plan.
void PlanRename(TextArg from, TextArg to);
unsigned PlannedRenames();
// Writes the plan into XpDir; MadeBackup: the installation makes the backup
// directory. 0 or the DOS error (in Failure).
uint16_t WriteJournal(bool madeBackup);
// The copies are all there: the journal says so, and the renames may begin.
// False (Failure says why) when DOS refuses.
bool StartMoving();
// Makes the next Count planned renames; false (Failure says which) when DOS
// refuses one.
bool RunPlan(unsigned count);
// Takes back every planned rename that was made (by this run, or by the run
// whose journal was read), the last first, and then marks the journal as one
// of copies only. False when one could not be taken back; the screen then
// says which and what to run by hand.
bool TakeBack();
// Deletes the programs and the script waiting under their temporary names.
void RemoveTemporaries();
// Deletes the journal and empties the plan: the run has ended.
void ForgetJournal();
// TakeBack, and when that went whole the temporaries, the backup directory
// when MadeBackup (the run made it) and the journal go too. False as TakeBack:
// the journal then stays for the next INSTALL, with the copies it may need.
bool TakeBackWhole(bool madeBackup);
// A journal in XpDir is the plan of a run that was cut off. True when that
// run had put everything in place: its leftovers go and the screen says the
// installation is complete. Otherwise it is taken back (the screen says so)
// and false returned; one that cannot be taken back ends the installer.
// False without a word when there is no journal.
bool FinishInterruptedRun();
// The operation that failed last, and how, for the screen.
struct LastFailure {
    uint16_t error;
    BoundedString<160> what; // "copying quorvix.exe to C:\XP\", say
};
extern LastFailure Failure;
// "Error: " + what + " (DOS error N)."
void WriteFailure();

// revive_batch.cpp: the script that undoes the installation.
// Bytes of revive.bat.
uint16_t ReviveSize();
// Writes the script to Name; 0 or the DOS error (in Failure).
uint16_t WriteReviveBatch(TextArg name);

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

// Code page 437 upper case: a-z and the German umlauts (81h, 84h, 94h); a
// text through it is UpperCase(Text, UpcaseGerman).
char UpcaseGerman(char c);
// XpDir from XP, XPOINT or CROSSPOINT, the first that is set and not empty.
void LocateCrossPoint();

// install_driver.cpp holds the dialogue, from the title to the last line;
// ProgramMain (install_main.cpp) runs it and exits with code 0.
void RunInstallation();

// True when both distribution files stand in the current directory and are
// not the very files in XpDir; otherwise writes "Error: NAME not found.", an
// empty line and "Installation aborted." and returns false. Changes nothing.
bool DistributionPresent();

// install_files.cpp: the work after "yes". Either the installation completes,
// or CrossPoint's directory is left as it was (the programs are copied under
// temporary names before anything moves, and what moved is put back when a
// later step fails), and the screen says which. Ends with the DOS error's
// number as exit code when an operation failed.
void InstallFiles();
// Copies Name from the current directory to Target; 0 or the DOS error
// (a short write on a full disk is 39). A missing Name gives 2, reported as
// "Error: NAME not found.". Target is removed again when the copy fails.
uint16_t CopyToTarget(TextArg name, TextArg target);

// install_checks.cpp: what is known to stop the installation, found before
// anything changes. Each writes what stands in the way and what to do, and
// returns false.
bool NothingInTheWay(OlderKind kind);
// The names that move into the backup for an older installation of Kind,
// CrossPoint's mailer last (counted in Count).
const char* const* NamesToBackUp(OlderKind kind, unsigned& count);

// remove_older.cpp.
OlderKind FindOlderInstallation(); // looks at names and sizes, changes nothing
// Moves what an older installation of Kind left into the backup directory
// (which exists); false when a move failed: the journal then holds what moved.
bool RemoveOlderInstallations(OlderKind kind);

// install_journal.cpp: every change the installation makes to CrossPoint's
// directory, so that it can be taken back.
// Renames From to To (both in XpDir, relative names) and records it; false
// (with the error written) when DOS refuses.
bool JournalRename(TextArg from, TextArg to);
// Takes back every recorded rename, the last first. False when one could not
// be taken back; the screen then says which and what to run by hand.
bool TakeBack();
void ForgetJournal();
// The operation that failed last, and how, for the screen.
struct LastFailure {
    uint16_t error;
    BoundedString<160> what; // "copying quorvix.exe to C:\XP\", say
};
extern LastFailure Failure;
// "Error: " + what + " (DOS error N)."
void WriteFailure();
// Bytes of revive.bat (install_files.cpp).
uint16_t ReviveSize();

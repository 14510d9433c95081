// The installer: finds CrossPoint, backs up what it replaces, copies the
// distribution's programs into place and writes revive.bat to undo it all.
#pragma once

#include "../common/common.h"

// Everything one installation knows, zero-filled at start.
struct InstallRecord {
    BoundedString<79> XpDir; // CrossPoint's directory, upper case, ending in "\"
    bool XpFound;            // the prompt loop found xp.exe
    bool Removed;            // an older installation was moved to the backup
    char Answer;             // the last key read, 00h at start
    // Set by CopyToTarget when its source is missing: the installation did
    // not complete.
    bool CopyMissed;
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

// install_driver.cpp holds the dialogue; these do the work after "yes".
void RemoveOlderInstallations(); // remove_older.cpp
void MoveToBackup(TextView name);
void InstallFiles();             // install_files.cpp
void CopyToTarget(TextView name);
// True when both distribution files stand in the current directory and are
// not the very files in XpDir; otherwise writes "Error: NAME not found.", an
// empty line and "Installation aborted." and returns false. Changes nothing.
bool DistributionPresent();

// What would stop the installation half way is looked for before anything
// changes: a backup that cannot take a file, a file that revive.bat could
// not restore, a disk without room for the copies.
#include "install.h"

#include "platform.h"

static const char BackupName[] = "quorvix.old";

// Decimal text of N (the installer's disk sizes pass 65535).
static BoundedString<10> LongText(uint32_t n) {
    char digits[10];
    unsigned count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    BoundedString<10> text;
    while (count > 0) text.chars[text.length++] = digits[--count];
    return text;
}

static bool Refuse(TextArg problem, TextArg remedy) {
    WriteLine(TextView("Error: ") + problem);
    WriteLine(remedy);
    WriteLine("Nothing was changed.");
    WriteLineEnd();
    WriteLine("Installation aborted.");
    return false;
}

static bool BackupTakes(const char* name) {
    Text255 path = Install.XpDir + name;
    if (!FileExists(path)) return true;
    Text255 shown = Install.XpDir + UpperCase(name);
    // DOS refuses a move onto a name the backup holds from an earlier run.
    if (EntryExists(Install.XpDir + BackupName + "\\" + name)) {
        return Refuse(Install.XpDir + "QUORVIX.OLD\\ already holds " + UpperCase(name) + " from an earlier installation.",
                      "Move it out of QUORVIX.OLD and run INSTALL again.");
    }
    // It would move, but revive.bat could not delete it from the backup
    // (FreeDOS and MS-DOS refuse to delete a read-only file), so the backup
    // would never be emptied and the next installation would stop there.
    uint8_t attributes = 0;
    if (DosGetAttributes(ToCText(path).chars, attributes) == 0 && (attributes & AttrReadOnly) != 0) {
        return Refuse(shown + " is read-only: REVIVE.BAT could not restore it from the backup.",
                      TextView("Run ATTRIB -R ") + shown + " and then INSTALL again.");
    }
    return true;
}

// Clusters of a file of Bytes (a file of 0 bytes takes none).
static uint32_t Clusters(uint32_t bytes, uint32_t clusterBytes) {
    return (bytes + clusterBytes - 1) / clusterBytes;
}

// The size of a distribution file; 0 when it cannot be taken (the copy
// then reports why).
static uint32_t SizeToCopy(TextView name) {
    BinaryFile file;
    BinaryOpen(file, name, OpenRead);
    int32_t size = BinarySize(file);
    if (file.isOpen) BinaryClose(file);
    return IoResult() == 0 && size > 0 ? static_cast<uint32_t>(size) : 0;
}

static bool RoomForTheCopies() {
    BoundedString<79> full = ExpandPath(Install.XpDir);
    uint8_t drive = static_cast<uint8_t>(full.At(1) - 'A' + 1);
    uint32_t clusterBytes = 0;
    uint32_t freeClusters = 0;
    // A drive that does not tell is left to the copies, which are undone
    // when the disk runs full.
    if (DosDiskFree(drive, clusterBytes, freeClusters) != 0 || clusterBytes == 0) return true;
    uint32_t needed = Clusters(SizeToCopy("xp-fm.exe"), clusterBytes) +
                      Clusters(SizeToCopy("quorvix.exe"), clusterBytes) +
                      Clusters(ReviveSize(), clusterBytes);
    if (!EntryExists(Install.XpDir + BackupName)) ++needed; // the backup directory
    if (freeClusters >= needed) return true;
    return Refuse(TextView("not enough room on drive ") + TextView(full.chars, 2) + " for the installation: " +
                      LongText(needed * clusterBytes) + " bytes needed, " + LongText(freeClusters * clusterBytes) +
                      " bytes free.",
                  "Make room on the drive and run INSTALL again.");
}

bool NothingInTheWay(OlderKind kind) {
    Text255 backup = Install.XpDir + BackupName;
    if (EntryExists(backup) && FileExists(backup)) {
        return Refuse(Install.XpDir + "QUORVIX.OLD is a file, and the backup directory needs that name.",
                      "Rename or delete it and run INSTALL again.");
    }
    unsigned count = 0;
    const char* const* names = NamesToBackUp(kind, count);
    for (unsigned i = 0; i < count; ++i) {
        if (!BackupTakes(names[i])) return false;
    }
    return RoomForTheCopies();
}

// What would stop the installation, or make it useless, is looked for
// before the question and before anything changes: the distribution's files
// missing, a mailer that never starts Quorvix, a backup that cannot take a
// file, a file that revive.bat could not restore, a disk without room for
// the copies.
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

static bool Refuse(TextArg problem, TextArg remedy, TextArg more = TextView()) {
    WriteLine(TextView("Error: ") + problem);
    WriteLine(remedy);
    if (more.length > 0) WriteLine(more);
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

// The most the journal of renames takes (install_journal.cpp).
static const uint32_t JournalBytes = 1024;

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
                      Clusters(ReviveSize(), clusterBytes) + Clusters(JournalBytes, clusterBytes);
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

// The current directory, ending in "\".
static BoundedString<79> Here() {
    BoundedString<79> file = ExpandPath("xp-fm.exe");
    return TextView(file.chars, static_cast<uint8_t>(file.length - 9));
}

bool StartedOutsideCrossPoint() {
    if (ExpandPath("xp-fm.exe") != ExpandPath(Install.XpDir + "xp-fm.exe")) return true;
    return Refuse(TextView("INSTALL was started in CrossPoint's directory ") + Install.XpDir + " itself.",
                  "Unpack the distribution into a directory of its own, put the Hydra-capable",
                  "XP-FM.EXE beside INSTALL.EXE there, and run INSTALL in that directory.");
}

bool DistributionPresent() {
    static const char* const names[] = {"xp-fm.exe", "quorvix.exe"};
    for (const char* name : names) {
        if (FileExists(name)) continue;
        WriteLine(TextView("Error: ") + name + " not found.");
        WriteLine(TextView("INSTALL looks for XP-FM.EXE and QUORVIX.EXE in ") + Here() + ", where it was started.");
        WriteLineEnd();
        WriteLine("Installation aborted.");
        return false;
    }
    return true;
}

namespace {

// What the distribution's mailer shows of itself.
enum MailerSign : uint8_t { NamesQuorvix = 1, NamesZmodem = 2, Packed = 4 };

struct Needle {
    const char* text; // upper case
    uint8_t sign;
};

// Executable packers leave their name or their stub's message in the file,
// and hide every other text.
const Needle Needles[] = {
    {"QUORVIX.EXE", NamesQuorvix}, {"ZM.EXE", NamesZmodem}, {"PKLITE", Packed},
    {"LZ91", Packed},              {"LZ09", Packed},        {"UPX!", Packed},
    {"WWPACK", Packed},            {"PACKED FILE IS CORRUPT", Packed},
};
const unsigned LongestNeedle = 22;

bool MatchesAt(const uint8_t* bytes, unsigned length, unsigned at, const char* needle) {
    for (unsigned i = 0; needle[i] != '\0'; ++i) {
        if (at + i >= length || UpCase(static_cast<char>(bytes[at + i])) != needle[i]) return false;
    }
    return true;
}

// The signs in File, read piece by piece; pieces overlap by the longest
// needle, so that none is missed at a boundary.
uint8_t SignsOf(TextView path) {
    uint8_t window[512 + LongestNeedle];
    unsigned kept = 0;
    uint8_t signs = 0;
    BinaryFile file;
    BinaryOpen(file, path, OpenRead);
    while (file.isOpen && IoErrorLatch == 0) {
        uint16_t got = BinaryRead(file, window + kept, 512);
        unsigned length = kept + got;
        for (unsigned at = 0; at < length; ++at) {
            for (const Needle& needle : Needles) {
                if ((signs & needle.sign) == 0 && MatchesAt(window, length, at, needle.text)) signs |= needle.sign;
            }
        }
        if (got < 512) break;
        kept = length < LongestNeedle ? length : LongestNeedle;
        for (unsigned i = 0; i < kept; ++i) window[i] = window[length - kept + i];
    }
    if (file.isOpen) BinaryClose(file);
    IoResult();
    return signs;
}

bool RefuseMailer(TextArg what) {
    return Refuse(Here() + "XP-FM.EXE " + what,
                  "Only CrossPoint's Hydra-capable XP-FM.EXE starts Quorvix (QUORVIX.TXT,",
                  "chapter 3). Put that one beside INSTALL.EXE and run INSTALL again.");
}

}  // namespace

bool MailerStartsQuorvix() {
    uint8_t signs = SignsOf("xp-fm.exe");
    if ((signs & NamesQuorvix) != 0) return true;
    if ((signs & NamesZmodem) != 0) {
        return RefuseMailer("is CrossPoint's plain mailer: it starts ZM.EXE, never Quorvix.");
    }
    if ((signs & Packed) == 0) return RefuseMailer("does not start Quorvix: it names no QUORVIX.EXE.");
    WriteLine(TextView("Warning: ") + Here() + "XP-FM.EXE is packed, so INSTALL cannot see whether it");
    WriteLine("starts Quorvix. Only CrossPoint's Hydra-capable XP-FM.EXE does; the plain one");
    WriteLine("starts ZM.EXE, and Quorvix would then never run.");
    WriteText("Install it all the same (y/n)? ");
    char answer = 0;
    while (!IsAcceptedKey(answer)) {
        int key = ConsoleReadKey();
        if (key < 0) break;
        answer = UpcaseGerman(static_cast<char>(key));
    }
    WriteLineEnd();
    WriteLineEnd();
    if (IsYesKey(answer)) return true;
    WriteLine("Installation aborted.");
    return false;
}

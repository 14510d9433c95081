// QUORVIX CHECK: started by hand in CrossPoint's directory, it looks at
// everything a mail session depends on, the way a session would find it,
// and prints one line per item: "OK", a "Problem" that stands in the way of
// a session, or a "Warning" about something that works less well than it
// could. It writes nothing but the screen: no log entry, no file, no
// directory, no window. Exit code 1 when a problem was found, else 0. It is
// too large for start-up code: DOS loads it only when it is asked for
// (ON_DEMAND). Each line is written piece by piece as it is found.
#include "setup_check.h"

#include "../common/mailer_driver.h"
#include "bridge.h"
#include "held_count.h"
#include "hydracom_config.h"
#include "platform.h"

namespace {

struct CheckState {
    uint16_t problems;
    uint16_t warnings;
    uint16_t hydraComNeedsKb; // what HydraCom needs to run, from its header
    bool swapPossible;
};

// WriteText, here: the check is the only caller, and it is no resident code.
ON_DEMAND void Put(TextArg text) {
    if (IoErrorLatch == 0) ConsoleWrite(text.chars, text.length);
    CheckIo("console/write");
}

// Starts an item's line: "OK: ", "Problem: " or "Warning: ".
ON_DEMAND void Fine() { Put("OK: "); }
ON_DEMAND void Problem(CheckState& check) {
    ++check.problems;
    Put("Problem: ");
}
ON_DEMAND void Warn(CheckState& check) {
    ++check.warnings;
    Put("Warning: ");
}

ON_DEMAND void Number(uint16_t n) {
    Put(WordToText(n));
}

ON_DEMAND void Kilobytes(uint32_t bytes) {
    uint32_t kilobytes = (bytes + 1023) / 1024;
    Number(static_cast<uint16_t>(kilobytes > 0xFFFF ? 0xFFFF : kilobytes));
    Put(" KB");
}

// Count and Noun, with an "s" unless Count is 1.
ON_DEMAND void Count(uint16_t count, TextView noun) {
    Put(CountOf(count, noun));
}

ON_DEMAND void FullName(TextArg path) {
    Put(ExpandPath(path));
}

ON_DEMAND void Here() {
    Put(AddBackslash(ExpandPath(".")));
}

// The directory part of Path, up to and including its last "\" or ":".
ON_DEMAND TextView DirectoryOf(TextView path) {
    unsigned cut = path.length;
    while (cut > 0 && path.chars[cut - 1] != '\\' && path.chars[cut - 1] != ':') --cut;
    return TextView(path.chars, static_cast<uint8_t>(cut));
}

// A DOS program: an MZ header (its load image and MINALLOC say what it
// needs, with room for HydraCom's buffers on top), or a COM file, which
// gets a 64 KB segment.
ON_DEMAND void CheckHydraCom(CheckState& check) {
    ProtocolPath = HydraComPath(TextView());
    NoteProtocolSearch();
    DosFindData found;
    if (!FileExists(ProtocolPath) || DosFindFirst(ToCText(ProtocolPath).chars, AttrHidden | AttrSystem, found) != 0) {
        Problem(check);
        Put("HydraCom not found. ");
        Put(ProtocolSearch);
        WriteLine(". Put HYDRACOM.EXE into CrossPoint's directory or set QUORVIX to its directory");
        return;
    }
    uint16_t pending = IoResult();
    BinaryFile file;
    BinaryOpen(file, ProtocolPath, OpenRead);
    uint8_t header[12] = {};
    uint16_t got = BinaryRead(file, header, sizeof header);
    if (file.isOpen) BinaryClose(file);
    uint16_t error = IoResult();
    NoteIoError(pending);
    uint32_t size = found.size;
    bool exe = got == sizeof header &&
               ((header[0] == 'M' && header[1] == 'Z') || (header[0] == 'Z' && header[1] == 'M'));
    if (error != 0 || (!exe && (size == 0 || size > 0xFF00))) {
        Problem(check);
        FullName(ProtocolPath);
        WriteLine(" is no DOS program that can be read: put HydraCom's HYDRACOM.EXE there");
        return;
    }
    // HydraCom's own allocations: two packet buffers, CRC tables, a copy of
    // the screen and its file buffers, rounded up.
    uint32_t needs = 64 * 1024;
    if (exe) {
        // A header that counts less than itself loads nothing.
        uint32_t pages = (header[4] | header[5] << 8) * 512u;
        uint32_t cut = (header[2] | header[3] << 8) % 512u;
        uint32_t skipped = (cut != 0 ? 512 - cut : 0) + (header[8] | header[9] << 8) * 16u;
        uint32_t image = pages > skipped ? pages - skipped : 0;
        needs = 256 + image + (header[10] | header[11] << 8) * 16u + 24 * 1024;
    }
    check.hydraComNeedsKb = static_cast<uint16_t>((needs + 1023) / 1024);
    Fine();
    Put("HydraCom is ");
    FullName(ProtocolPath);
    Put(" (");
    Kilobytes(size);
    WriteLine(")");
}

ON_DEMAND void CheckControlFile(CheckState& check) {
    Text255 control = DirectoryOf(ProtocolPath);
    Add(control, "hydracom.ctl");
    if (!FileExists(control)) {
        Fine();
        WriteLine("no HYDRACOM.CTL beside HydraCom");
        return;
    }
    Problem(check);
    FullName(control);
    WriteLine(" would make HydraCom ignore our command line; move it out of HydraCom's directory");
}

ON_DEMAND void Setting(bool& first, TextView setting, TextView value) {
    Put(first ? " sets " : ", ");
    first = false;
    Put(setting);
    Put(value);
}

// Read before our command line: what it sets there, HydraCom does unless
// the mailer's options set it again.
ON_DEMAND void CheckHydraComConfig(CheckState& check) {
    HydraComConfig config;
    ReadHydraComConfigLoaded(config);
    if (!config.Found) {
        Fine();
        WriteLine("no HYDRACOM.CFG beside HydraCom: the mailer's options alone set the line");
        return;
    }
    if (config.SetsNoCarrier) {
        Warn(check);
    } else {
        Fine();
    }
    FullName(config.Path);
    bool first = true;
    if (config.SetsPort) Setting(first, "port ", config.Port);
    if (config.SetsSpeed) Setting(first, "speed ", config.Speed);
    if (config.SetsHandshake) Setting(first, "handshake ", config.Handshake);
    if (config.SetsNoCarrier) Setting(first, "no carrier detection", "");
    if (config.SetsFossil) Setting(first, "the FOSSIL uninitialised (noinit)", "");
    if (first) Put(" sets none of port, speed, handshake and carrier");
    if (config.SetsPort || config.SetsSpeed) Put("; the mailer's port and speed win");
    if (config.SetsNoCarrier) Put(": HydraCom would miss a dropped line; remove NOCARRIER");
    WriteLineEnd();
}

// Whether Directory (ending in "\", or empty for the current one) exists.
ON_DEMAND bool DirectoryExists(TextView directory) {
    Text255 mask = directory;
    Add(mask, "*.*");
    DosFindData found;
    uint16_t error = DosFindFirst(ToCText(mask).chars, AttrDirectory | AttrHidden | AttrSystem, found);
    return error == 0 || error == ErrorNoMoreFiles || error == ErrorFileNotFound;
}

// The log as a session opens it: LOGDIR of xpoint.cfg. An existing log is
// opened for writing and closed unwritten, which leaves it as it was.
ON_DEMAND void CheckConfigAndLog(CheckState& check) {
    if (!FileExists(CROSSPOINT_CONFIG_NAME)) {
        Problem(check);
        Put("XPOINT.CFG not found in ");
        Here();
        WriteLine(": start QUORVIX CHECK in CrossPoint's directory");
        return;
    }
    Text255 log = ReadConfigValue("LOGDIR", CROSSPOINT_CONFIG_NAME);
    uint8_t directory = log.length;
    Add(log, ACTIVITY_LOG_NAME);
    uint16_t error = 0;
    if (FileExists(log)) {
        uint16_t pending = IoResult();
        BinaryFile file;
        BinaryOpen(file, log, OpenWrite);
        if (file.isOpen) BinaryClose(file);
        error = IoResult();
        NoteIoError(pending);
    } else if (!DirectoryExists(TextView(log.chars, directory))) {
        error = ErrorPathNotFound;
    }
    if (error != 0) {
        Warn(check);
    } else {
        Fine();
    }
    Put("XPOINT.CFG read; the log ");
    FullName(log);
    if (error == 0) {
        WriteLine(" can be written");
        return;
    }
    Put(" cannot be written (error ");
    Number(error);
    WriteLine("): sessions run without a log; correct LOGDIR or the file");
}

ON_DEMAND void CheckMailer(CheckState& check) {
    MailerDriver driver = MailerDriverOf("xp-fm.exe");
    if (driver == MailerDriver::Quorvix) {
        Fine();
        WriteLine("XP-FM.EXE starts Quorvix");
        return;
    }
    if (driver == MailerDriver::Unknown) {
        Warn(check);
        Put("XP-FM.EXE names neither QUORVIX.EXE nor ZM.EXE (packed?)");
    } else {
        Problem(check);
        if (driver == MailerDriver::Zmodem) {
            Put("XP-FM.EXE is CrossPoint's plain mailer: it starts ZM.EXE, never Quorvix");
        } else {
            Put("no XP-FM.EXE in ");
            Here();
        }
    }
    WriteLine("; install the XP-FM.EXE that comes with Quorvix (INSTALL, QUORVIX.TXT)");
}

// As DosExecSwapped goes about it: an XMS block first, else the swap file
// in the current directory.
ON_DEMAND void CheckSwap(CheckState& check) {
    uint32_t image = SwapImageBytes();
    uint16_t xmsKb = 0;
    bool xms = XmsLargestFree(xmsKb);
    uint32_t clusterBytes = 0;
    uint32_t freeClusters = 0;
    bool fileBlocked = EntryExists(SWAP_FILE_NAME) && !FileExists(SWAP_FILE_NAME);
    bool room = DosDiskFree(0, clusterBytes, freeClusters) == 0 && clusterBytes != 0 &&
                freeClusters >= (image + clusterBytes - 1) / clusterBytes;
    check.swapPossible = image == 0 || (xms && xmsKb * 1024ul >= image) || (room && !fileBlocked);
    if (check.swapPossible) {
        Fine();
    } else {
        Warn(check);
    }
    Put("swap of ");
    Kilobytes(image);
    Put(": ");
    if (xms) {
        Put("XMS has ");
        Kilobytes(xmsKb * 1024ul);
        Put(" free");
    } else {
        Put("no XMS driver");
    }
    Put(", ");
    Put(SWAP_FILE_NAME);
    Put(fileBlocked ? " is a directory" : room ? " fits on the disk" : " finds no room on the disk");
    if (!check.swapPossible) Put(": HydraCom gets less memory; load HIMEM.SYS or free the disk");
    WriteLineEnd();
}

ON_DEMAND void CheckMemory(CheckState& check) {
    uint16_t paragraphs = ChildMemoryParagraphs(check.swapPossible);
    bool enough = paragraphs / 64 >= check.hydraComNeedsKb;
    if (enough) {
        Fine();
    } else {
        Problem(check);
    }
    Put("memory: HydraCom would get ");
    Kilobytes(paragraphs * 16ul);
    if (check.hydraComNeedsKb != 0) {
        Put(" and needs about ");
        Kilobytes(check.hydraComNeedsKb * 1024ul);
    }
    if (!enough) Put(": free conventional memory (fewer resident programs, DOS=HIGH, LOADHIGH)");
    WriteLineEnd();
}

ON_DEMAND void CheckDosVersion(CheckState& check) {
    uint16_t version = DosVersion();
    uint8_t major = static_cast<uint8_t>(version & 0xFF);
    if (major < 3) {
        Problem(check);
    } else {
        Fine();
    }
    Put("DOS ");
    Number(major);
    Put(".");
    Put(PadTwo(static_cast<uint16_t>(version >> 8)));
    if (major < 3) Put(": HydraCom needs DOS 3.0 or later");
    WriteLineEnd();
}

ON_DEMAND void CheckHold(CheckState& check) {
    HeldFiles held;
    CountHeldFiles(held);
    uint16_t waiting = static_cast<uint16_t>(held.Waiting + held.DueAside);
    Fine();
    Put("hold: ");
    if (waiting == 0) {
        WriteLine("nothing held");
    } else {
        Count(waiting, "file");
        WriteLine(" in " HOLD_DIR "\\, sent again in the next session's batch #2");
    }
    if (held.Aside == 0) return;
    Warn(check);
    Count(held.Aside, "file");
    Put(" set aside in ");
    FullName(HOLD_ASIDE_DIR);
    WriteLine(" will not be sent again: move them back into the outbound or delete them");
}

// Whether HydraCom may still resume the part Name: BAD-XFER.LOG in HYDTEMP
// has a line "REALNAME TEMPNAME SIZE TIME" for it, and the real file has not
// arrived whole in HYDTEMP since.
ON_DEMAND bool PartIsResumable(TextView name) {
    uint16_t pending = IoResult();
    TextFile list;
    Text255 line;
    bool listed = false;
    TextReset(list, RECEIVE_DIR "\\BAD-XFER.LOG");
    while (!listed && list.isOpen && !TextEof(list)) {
        TextReadLine(list, line.Span());
        listed = SameText(WordOf(line, 2), name);
    }
    if (list.isOpen) TextClose(list);
    IoResult();
    NoteIoError(pending);
    if (!listed) return false;
    Text255 real = TextView(RECEIVE_DIR "\\");
    Add(real, WordOf(line, 1));
    return !FileExists(real);
}

// What HYDTEMP keeps between sessions: received files not yet placed, and
// the parts of receptions HydraCom may resume.
ON_DEMAND void CheckReceiveDirectory(CheckState& check) {
    uint16_t received = 0;
    uint16_t parts = 0;
    uint16_t stale = 0;
    DosFindData found;
    // A part that a session has reported stale (QVX~PART.LST) counts as stale here too.
    for (uint16_t error = DosFindFirst(RECEIVE_DIR "\\*.*", AttrHidden | AttrSystem, found); error == 0;
         error = DosFindNext(found)) {
        TextView name(found.name);
        if (SameText(name, "BAD-XFER.LOG")) continue;
        if (!SameText(Copy(name, 1, 8), "BAD-XFER")) {
            ++received;
        } else if (PartIsResumable(name) && !IsRecordedPart(found)) {
            ++parts;
        } else {
            ++stale;
        }
    }
    bool deferred = FileExists(DEFERRED_LOG_NAME);
    if (received != 0 && !deferred) {
        Warn(check);
    } else {
        Fine();
    }
    Put(RECEIVE_DIR "\\: ");
    Count(received, "received file");
    if (received != 0) {
        Put(deferred ? ", which the next session places (batch #2 did not run)"
                           : ", not placed (see QUORVIX.LOG): move them into the inbound directories");
    }
    if (parts != 0) {
        Put("; ");
        Count(parts, "BAD-XFER file");
        Put(" HydraCom resumes when the file is offered again");
    }
    WriteLineEnd();
    if (stale == 0) return;
    Warn(check);
    Count(stale, "stale BAD-XFER file");
    WriteLine(" in " RECEIVE_DIR "\\ (named in no BAD-XFER.LOG line, or the file came whole): they may be deleted");
}

[[noreturn]] ON_DEMAND void RunChecks() {
    CheckState check{};
    WriteLineEnd();
    Put("Quorvix v" QUORVIX_VERSION " setup check in ");
    Here();
    WriteLineEnd();
    WriteLineEnd();
    CheckHydraCom(check);
    CheckControlFile(check);
    CheckHydraComConfig(check);
    CheckConfigAndLog(check);
    CheckMailer(check);
    CheckSwap(check);
    CheckMemory(check);
    CheckDosVersion(check);
    CheckHold(check);
    CheckReceiveDirectory(check);
    WriteLineEnd();
    if (check.problems == 0) {
        Put("Nothing stands in the way of a session");
    } else {
        Count(check.problems, "problem");
        Put(" in the way of a session");
    }
    if (check.warnings != 0) {
        Put("; ");
        Count(check.warnings, "warning");
    }
    WriteLine(". QUORVIX.TXT says more.");
    ExitProgram(check.problems == 0 ? 0 : 1);
}

} // namespace

void ShowCheckUsage() {
    WriteLine("CrossPoint's mailer starts Quorvix. By hand, in CrossPoint's directory:");
    WriteLine("  QUORVIX CHECK   checks the setup for a mail session and changes nothing");
    WriteLine("The manual is QUORVIX.TXT.");
    WriteLineEnd();
}

// On the stack of its own: the check's code is read in over the bottom of
// the program's stack.
[[noreturn]] STARTUP_ONLY static void LoadAndRunChecks() {
    if (!LoadOnDemandCode()) {
        WriteLine("Error: cannot read the setup check from QUORVIX.EXE (it needs DOS 3 or later and the file "
                  "as it came, not packed)");
        ExitProgram(1);
    }
    RunChecks();
}

void RunSetupCheck() {
    // No session runs, so the screen's buffer is free to be that stack.
    RunOnStack(LoadAndRunChecks, Bridge.SavedScreen + sizeof Bridge.SavedScreen);
}

// The start of one run: the banner, the screen, the paths and the log, and
// the batch's command tail. The end of a run is run_end.cpp.
#include "bridge.h"

#include "platform.h"
#include "setup_check.h"

// No arguments, or a "?" in the first: the banner is all we do.
STARTUP_ONLY static bool WantsBanner() {
    if (ArgumentCount() == 0) return true;
    char first[256];
    ArgumentAt(1, first, sizeof first);
    return Pos("?", TextView(first)) != 0;
}

// "CHECK" in the first argument, in any case: the setup check, started by
// hand; the mailer never passes it.
STARTUP_ONLY static bool WantsCheck() {
    char first[256];
    ArgumentAt(1, first, sizeof first);
    return SameText(TextView(first), "CHECK");
}

STARTUP_ONLY static void ShowBanner() {
    WriteLineEnd();
    WriteLine("Quorvix v" QUORVIX_VERSION ", released " QUORVIX_RELEASED);
    WriteLine("Hydra bridge for CrossPoint's Fido mailer, by the Quorvix developers");
    WriteLineEnd();
    ShowCheckUsage();
}

// Path as DOS takes it: without trailing blanks or a bare dot in a name
// (DOS opens C:\XP.\ and C:\XP \ as C:\XP\) and, when Cut, of each name 8
// characters and of its extension 3 (C:\CROSSPOINT\ is C:\CROSSPOI\).
STARTUP_ONLY static Text255 AsDosTakesIt(TextArg path, bool cut) {
    Text255 out; // never longer than Path: characters are only kept or dropped
    uint8_t& n = out.length;
    unsigned i = 0;
    for (;;) {
        unsigned kept = 0;
        unsigned limit = cut ? 8 : 255;
        bool inExtension = false;
        for (; i < path.length && path.chars[i] != '\\'; ++i) {
            char c = path.chars[i];
            if (c == '.' && !inExtension) {
                while (n > 0 && out.chars[n - 1] == ' ') --n;
                out.chars[n++] = '.';
                kept = 0;
                limit = cut ? 3 : 255;
                inExtension = true;
            } else if (kept < limit) {
                out.chars[n++] = c;
                ++kept;
            }
        }
        while (n > 0 && (out.chars[n - 1] == ' ' || out.chars[n - 1] == '.')) --n;
        if (i >= path.length) return out;
        out.chars[n++] = '\\';
        ++i;
    }
}

// The full name of Path that every spelling of it shares: the one DOS
// resolves it to (it sees through "/", SUBST and JOIN drives, national
// letters, 8.3 cuts, "." and ".."), or, where DOS gives none (before DOS 3,
// or a path it cannot resolve), our own expansion cut as DOS would cut it.
STARTUP_ONLY static Text255 SharedName(TextArg path) {
    char name[128];
    if (path.length > 0 && DosTrueName(ToCText(path).chars, name) == 0) return AsDosTakesIt(TextView(name), false);
    return AsDosTakesIt(ExpandPath(path), true);
}

// The directory named by Dir ("C:\XP", "C:\XP\", "." ...), ending in "\".
STARTUP_ONLY static Text255 DirectoryName(TextView dir) {
    return AddBackslash(SharedName(dir));
}

// The directory a file lands in when Prefix is put in front of its name.
STARTUP_ONLY static Text255 LandingDirectory(TextView prefix) {
    Text255 path = SharedName(prefix + "X");
    unsigned cut = path.length;
    while (cut > 0 && path.chars[cut - 1] != '\\') --cut;
    path.length = static_cast<uint8_t>(cut);
    return path;
}

// The directories a prefix may mean: where its files land and, since a
// prefix without a trailing "\" ends in a directory's name ("C:\XP" + name
// lands in C:\ but names C:\XP), the one it names.
struct PrefixDirectories {
    Text255 landing;
    Text255 named;
};

STARTUP_ONLY static bool Means(const PrefixDirectories& prefix, TextView dir) {
    Text255 name = DirectoryName(dir);
    return prefix.landing == name || prefix.named == name;
}

STARTUP_ONLY static PrefixDirectories DirectoriesOf(TextView prefix) {
    PrefixDirectories dirs;
    dirs.landing = LandingDirectory(prefix);
    dirs.named = prefix.length > 0 ? DirectoryName(prefix) : dirs.landing;
    return dirs;
}

bool IsCrossPointDirectory(TextView prefix) {
    // However the list writes it: empty, ".\", "c:\xp", with a trailing
    // backslash or without one, with "/", longer names or blanks, through a
    // SUBST drive.
    PrefixDirectories dirs = DirectoriesOf(prefix);
    return Means(dirs, ".") || Means(dirs, HomeDir);
}

bool IsProgramDirectory(TextView prefix) {
    PrefixDirectories dirs = DirectoriesOf(prefix);
    // The root of a drive: "C:\".
    if (dirs.landing.length == 3 || dirs.named.length == 3) return true;
    // HydraCom's directory, where it is started from.
    Text255 hydraCom = SharedName(ProtocolPath);
    unsigned cut = hydraCom.length;
    while (cut > 0 && hydraCom.chars[cut - 1] != '\\') --cut;
    hydraCom.length = static_cast<uint8_t>(cut);
    if (dirs.landing == hydraCom || dirs.named == hydraCom) return true;
    // Every directory on PATH.
    Text255 path = EnvironmentValue("PATH");
    unsigned start = 0;
    while (start < path.length) {
        unsigned end = start;
        while (end < path.length && path.chars[end] != ';') ++end;
        Text255 entry = Trim(TextView(path.chars + start, static_cast<uint8_t>(end - start)));
        if (entry.length > 0 && Means(dirs, entry)) return true;
        start = end + 1;
    }
    return false;
}


// Where HydraCom was looked for, for the log entry when it is not there.
// On demand: start-up code has no room for it, and it is seldom needed.
void NoteProtocolSearch() {
    ProtocolSearch = TextView();
    if (FileExists(ProtocolPath)) return;
    Text255 search = TextView("Looked in ");
    Add(search, AddBackslash(ExpandPath(".")));
    Add(search, " (CrossPoint's directory)");
    Text255 place = HydraComDirectoryOf(TextView());
    if (place.Empty()) {
        Add(search, "; QUORVIX, which names HydraCom's directory, is not set");
    } else {
        Add(search, " and in ");
        Add(search, AddBackslash(ExpandPath(place)));
        Add(search, " (QUORVIX, which names HydraCom's directory)");
    }
    ProtocolSearch = search;
}

// A session's start. Apart from StartUp, whose frame stays small: the setup
// check's code is read in over the bottom of the stack, below StartUp's frame.
STARTUP_ONLY __attribute__((noinline)) static void StartSession(BridgeRecord& bridge) {
    bridge.VideoSegment = VideoSegment();
    VideoSave(bridge.SavedScreen);
    // Everything we write scrolls in rows 4 to 22; the rest of the screen
    // keeps what the mailer showed.
    ConsoleSetWindow(1, 4, 80, 22);
    ConsoleClear();

    // HydraCom in CrossPoint's directory, or where QUORVIX points. Whether it
    // is really there is found out just before it is needed.
    ProtocolPath = HydraComPath(TextView());
    if (!FileExists(ProtocolPath)) NoteProtocolSearch();
    HomeDir = OwnDirectory();
    LogDir = ReadConfigValue("LOGDIR", CROSSPOINT_CONFIG_NAME);
    StartActivityLog(LogDir + ACTIVITY_LOG_NAME);
    LogPrefix = "[Quorvix] ";

    LogLine(TextView("Path to Quorvix version " QUORVIX_VERSION ": ") + HomeDir);
    WriteLine(TextView("Logfile:") + LogFileName);
    // The same file in full from here on, for the line a failed batch
    // leaves on the screen.
    LogFileName = AddBackslash(ExpandPath(LogDir)) + ACTIVITY_LOG_NAME;
}

void StartUp(BridgeRecord& bridge) {
    if (WantsBanner()) {
        ShowBanner();
        ExitProgram(0);
    }
    if (WantsCheck()) RunSetupCheck();
    StartSession(bridge);
}

// HYDRACOM.CTL in HydraCom's directory puts HydraCom into a mode driven by
// that file: it ignores its whole command line and writes no result log. A
// HydraCom that is not there at all is RunProtocol's to report.
STARTUP_ONLY static void RefuseControlFile(BridgeRecord& bridge) {
    if (!FileExists(ProtocolPath)) return;
    unsigned cut = ProtocolPath.length;
    while (cut > 0 && ProtocolPath.chars[cut - 1] != '\\' && ProtocolPath.chars[cut - 1] != ':') --cut;
    Text255 control = TextView(ProtocolPath.chars, static_cast<uint8_t>(cut));
    Add(control, "hydracom.ctl");
    if (!FileExists(control)) return;
    LogLine(TextView("Error: ") + control +
            " would make HydraCom ignore our command line; move it out of HydraCom's directory");
    bridge.ExitCode = ExitControlFile;
    EndRun(bridge);
    ExitProgram(ExitControlFile);
}

// HydraCom 1.00 opens a port by its number alone, with the IRQ its own
// serial routines give it (4 for COM1 and COM3, 3 for COM2 and COM4):
// neither its command line nor HYDRACOM.CFG has a word for an IRQ. A FOSSIL
// driver it uses by itself, so one set to the mailer's IRQ is the way.
STARTUP_ONLY static void NoteIrq(const BridgeRecord& bridge) {
    if (bridge.MailerIrq.Empty() || bridge.MailerIrq == (bridge.MailerPort % 2 == 1 ? "4" : "3")) return;
    LogLine(TextView("HydraCom takes no IRQ: for IRQ ") + bridge.MailerIrq + " load a FOSSIL driver");
}

void StartBatch(BridgeRecord& bridge) {
    if (!bridge.FirstBatch) {
        bridge.MailInboundIsCrossPoint = IsCrossPointDirectory(bridge.MailInbound);
        bridge.FileInboundIsCrossPoint = IsCrossPointDirectory(bridge.FileInbound);
        bridge.MailInboundRunsPrograms = IsProgramDirectory(bridge.MailInbound);
        bridge.FileInboundRunsPrograms = IsProgramDirectory(bridge.FileInbound);
    }

    // Batch #1 sends the file requests at once, batch #2 what the mailer
    // listed in batch #1; both receive into HYDTEMP.
    if (bridge.FirstBatch) {
        bridge.ProtocolArgs = bridge.ProtocolArgs + " rec " RECEIVE_DIR_ARGUMENT " sen ";
        uint8_t requestsAt = bridge.ProtocolArgs.length;
        // One request per system polled: with many AKAs they do not fit.
        // RequestNames is cut at 128 as well, so a cut one never fits.
        bridge.RequestsListed = requestsAt + bridge.RequestNames.length > bridge.ProtocolArgs.Capacity();
        if (bridge.RequestsListed) {
            bridge.ProtocolArgs = bridge.ProtocolArgs + "@" REQUEST_LIST_NAME;
            LogLine("File requests sent from " REQUEST_LIST_NAME);
        } else {
            bridge.ProtocolArgs = bridge.ProtocolArgs + bridge.RequestNames;
            // The result log names a request as HydraCom was given it, cut or not.
            bridge.RequestNames = Copy(bridge.ProtocolArgs, requestsAt + 1, 255);
        }
    } else {
        bridge.ProtocolArgs = bridge.ProtocolArgs + " rec " RECEIVE_DIR_ARGUMENT " sen @" SEND_LIST_NAME;
    }
    // An unused or earlier request list is never sent.
    if (!bridge.RequestsListed) DeleteFile(REQUEST_LIST_NAME);
    IoResult();
    LogLine(TextView("Starting mailer session batch #") + BatchLabel[bridge.FirstBatch]);
    NoteIrq(bridge);
    RefuseControlFile(bridge);
    if (bridge.FirstBatch) KeepEarlierDeferredLines();
}

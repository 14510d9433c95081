// The spine of one run: start-up (banner, screen, paths, log), the end of a
// run (result conversion, placement, exit code) and the termination entries.
#include "bridge.h"

#include "platform.h"

BridgeRecord Bridge;

BoundedString<79> ProtocolPath = "hydracom.exe";
BoundedString<79> HomeDir = "\\";
BoundedString<79> LogDir = "\\";
const BoundedString<1> BatchLabel[2] = {"2", "1"};

const BoundedString<2> DayTable[7] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// No arguments, or a "?" in the first: the banner is all we do.
STARTUP_ONLY static bool WantsBanner() {
    if (ArgumentCount() == 0) return true;
    char first[256];
    ArgumentAt(1, first, sizeof first);
    return Pos("?", TextView(first)) != 0;
}

STARTUP_ONLY static void ShowBanner() {
    WriteLineEnd();
    WriteLine("Quorvix v" QUORVIX_VERSION ", released " QUORVIX_RELEASED);
    WriteLine("Hydra bridge for CrossPoint's Fido mailer, by the Quorvix developers");
    WriteLineEnd();
}

// The directory a file lands in when Prefix is put in front of its name.
STARTUP_ONLY static Text255 LandingDirectory(TextView prefix) {
    Text255 path(ExpandPath(prefix + "X"));
    unsigned cut = path.length;
    while (cut > 0 && path.chars[cut - 1] != '\\') --cut;
    path.length = static_cast<uint8_t>(cut);
    return path;
}

// Path as DOS takes it: of each name 8 characters and of its extension 3,
// without trailing blanks or a bare dot. DOS opens C:\CROSSPOINT\ as
// C:\CROSSPOI\ and C:\XP.\ or C:\XP \ as C:\XP\, so no spelling may pass
// for another directory.
STARTUP_ONLY static Text255 AsDosTakesIt(TextArg path) {
    Text255 out; // never longer than Path: characters are only kept or dropped
    uint8_t& n = out.length;
    unsigned i = 0;
    for (;;) {
        unsigned kept = 0;
        unsigned limit = 8;
        for (; i < path.length && path.chars[i] != '\\'; ++i) {
            char c = path.chars[i];
            if (c == '.' && limit == 8) {
                while (n > 0 && out.chars[n - 1] == ' ') --n;
                out.chars[n++] = '.';
                kept = 0;
                limit = 3;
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

bool IsCrossPointDirectory(TextView prefix) {
    // However the list writes it: empty, ".\", "c:\xp", with a trailing
    // backslash or without one (the prefix then ends in the name of
    // CrossPoint's directory itself), with longer names or blanks.
    Text255 here = AsDosTakesIt(AddBackslash(ExpandPath(".")));
    Text255 home = AsDosTakesIt(HomeDir);
    Text255 landing = AsDosTakesIt(LandingDirectory(prefix));
    Text255 named = AsDosTakesIt(AddBackslash(ExpandPath(prefix)));
    return landing == here || named == here || landing == home || named == home;
}

void StartUp(BridgeRecord& bridge) {
    if (WantsBanner()) {
        ShowBanner();
        ExitProgram(0);
    }

    bridge.VideoSegment = VideoSegment();
    VideoSave(bridge.SavedScreen);
    // Everything we write scrolls in rows 4 to 22; the rest of the screen
    // keeps what the mailer showed.
    ConsoleSetWindow(1, 4, 80, 22);
    ConsoleClear();

    // HydraCom in CrossPoint's directory, or where QUORVIX points. Whether it
    // is really there is found out just before it is needed.
    if (!FileExists(ProtocolPath)) ProtocolPath = AddBackslash(EnvironmentValue("QUORVIX")) + "hydracom.exe";
    HomeDir = OwnDirectory();
    LogDir = ReadConfigValue("LOGDIR", CROSSPOINT_CONFIG_NAME);
    LogFileName = LogDir + ACTIVITY_LOG_NAME;
    LogPrefix = "[Quorvix] ";

    LogLine(TextView("Path to Quorvix version " QUORVIX_VERSION ": ") + HomeDir);
    WriteLine(TextView("Logfile:") + LogFileName);
}

void StartBatch(BridgeRecord& bridge) {
    if (!bridge.FirstBatch) {
        bridge.MailInboundIsCrossPoint = IsCrossPointDirectory(bridge.MailInbound);
        bridge.FileInboundIsCrossPoint = IsCrossPointDirectory(bridge.FileInbound);
    }

    // Batch #1 sends the file request at once, batch #2 what the mailer listed
    // in batch #1; both receive into HYDTEMP.
    if (bridge.FirstBatch) {
        bridge.ProtocolArgs = bridge.ProtocolArgs + " rec " RECEIVE_DIR_ARGUMENT " sen " + bridge.RequestName;
    } else {
        bridge.ProtocolArgs = bridge.ProtocolArgs + " rec " RECEIVE_DIR_ARGUMENT " sen @" SEND_LIST_NAME;
    }
    LogLine(TextView("Starting mailer session batch #") + BatchLabel[bridge.FirstBatch]);
}

void FinishRun(BridgeRecord& bridge) {
    // HydraCom's 0 is done, 1 and 255 a failed transfer; any other status
    // (2, or one of 256 and more for a HydraCom that was stopped) counts as done.
    if (bridge.ProtocolStatus == 0) bridge.ExitCode = 0;
    if (bridge.ProtocolStatus == 1 || bridge.ProtocolStatus == 255) bridge.ExitCode = 1;
    EndRun(bridge);
    if (bridge.ExitCode != 0) ExitProgram(bridge.ExitCode);
}

void LogTermination(uint16_t code) {
    Text255 message = TextView("Quorvix " QUORVIX_VERSION " terminated. Errorlevel: ");
    Add(message, WordToText(code));
    LogLine(message);
}

void EndRun(BridgeRecord& bridge) {
    VideoRestore(bridge.SavedScreen);
    // The window stays: these entries land in rows 4 to 22 of the restored screen.
    LogTermination(bridge.ExitCode);
    Text255 message = TextView("Mailer session batch #");
    Add(message, BatchLabel[bridge.FirstBatch]);
    Add(message, " terminated.");
    LogLine(message);
    // An empty line closes each complete mail session in the log.
    if (!bridge.FirstBatch) LogLine(TextView());
}
